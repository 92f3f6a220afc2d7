/*
 * Parses printf-style texts itself before a conversion reaches snprintf. readPlaceholder
 * recognises one conversion, placeholders collects them, and placeholderKinds reduces them to a
 * string of kind letters; format compares that string with kindsOf the arguments and fills the
 * text only if the two are equal. That comparison is what makes the later argument indexing and
 * type choices valid, so nothing may be formatted before it.
 */
#include "Classes/rules/TextFormat.h"

#include "kumo/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Offsets into the scanned text, with begin at the percent sign: for "a%5dz" begin is 1 and end is
// 4, so format cuts out "%5d".
struct Placeholder {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the conversion letter
    char kind = 0;        // 'd', 'f', 's'; 0 for "%%"
};

// A field width or precision: false when it is above the most a text may ask.
bool readCount(const std::string& text, std::size_t* at) {
    int value = 0;
    for (; *at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at])); ++*at) {
        // Held at 65 while the digits are still consumed, so a long run of them cannot overflow
        // the int: "999" goes 9, 65, 65 and is refused, "64" passes. No digits at all count as 0
        // and pass.
        value = std::min(value * 10 + (text[*at] - '0'), TextFormat::kMostWidth + 1);
    }
    return value <= TextFormat::kMostWidth;
}

// One conversion starting at text[at] == '%'; false when it is not one the game allows.
bool readPlaceholder(const std::string& text, std::size_t at, Placeholder* out) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '%') {
        *out = {at, i + 1, 0};
        return true;
    }
    while (i < text.size() && std::strchr("-+ #0", text[i]) != nullptr) {
        ++i;
    }
    // In "%05.1f" the flag loop has already taken the 0, so the width read here is 5 and the
    // precision below is 1.
    if (!readCount(text, &i)) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!readCount(text, &i)) {
            return false;
        }
    }
    // A text that ends inside a conversion, such as "50%" or "%5", is refused, so a literal
    // percent sign must be written "%%".
    if (i >= text.size()) {
        return false;
    }
    const char conversion = text[i];
    char kind = 0;
    if (std::strchr("diuxXoc", conversion) != nullptr) {
        kind = 'd';
    } else if (std::strchr("fFeEgGaA", conversion) != nullptr) {
        kind = 'f';
    } else if (conversion == 's') {
        kind = 's';
    } else {
        return false;  // "*", length modifiers, %n, %p and the rest
    }
    *out = {at, i + 1, kind};
    return true;
}

bool placeholders(const std::string& text, std::vector<Placeholder>* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        Placeholder placeholder;
        if (!readPlaceholder(text, i, &placeholder)) {
            return false;
        }
        out->push_back(placeholder);
        // The loop's ++i then lands just past the conversion. Without this jump the second sign of
        // "%%d" would be read as the start of a "%d".
        i = placeholder.end - 1;
    }
    return true;
}

template <typename T>
std::string formatOne(const std::string& spec, T value) {
    // snprintf cannot check that the letter in spec fits T; the caller has to see to that. This
    // call only measures, and an empty result, such as "%s" with an empty text, ends below.
    const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (size <= 0) {
        return std::string();
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, spec.c_str(), value);
    return out;
}

}  // namespace

std::string TextFormat::kindsOf(const std::vector<Argument>& arguments) {
    std::string kinds;
    for (const Argument& argument : arguments) {
        kinds += std::holds_alternative<long long>(argument) ? 'd' : std::holds_alternative<double>(argument) ? 'f' : 's';
    }
    return kinds;
}

// The output is replaced only on success and stays as it was on false. "%s: %d%%" gives "sd", as
// "%%" takes no argument.
bool TextFormat::placeholderKinds(const std::string& text, std::string* kinds) {
    std::vector<Placeholder> found;
    if (!placeholders(text, &found)) {
        return false;
    }
    kinds->clear();
    for (const Placeholder& placeholder : found) {
        if (placeholder.kind != 0) {
            *kinds += placeholder.kind;
        }
    }
    return true;
}

bool TextFormat::accepts(const std::string& text, const std::string& kinds) {
    std::string taken;
    return placeholderKinds(text, &taken) && taken == kinds;
}

std::string TextFormat::format(const std::string& what, const std::string& text, const std::vector<Argument>& arguments) {
    std::vector<Placeholder> found;
    std::string taken;
    const std::string given = kindsOf(arguments);
    // Equal kind strings mean one argument for each placeholder other than "%%", in the same
    // order, so next stays within arguments and std::get below finds a string.
    if (!placeholders(text, &found) || !placeholderKinds(text, &taken) || taken != given) {
        kumo::log("text %s does not take the arguments %s: shown as written", what.c_str(), given.c_str());
        return text;
    }
    std::string out;
    std::size_t position = 0;
    std::size_t next = 0;
    for (const Placeholder& placeholder : found) {
        // position is the end of the previous conversion, so this copies the plain text between
        // the two; the tail is appended after the loop.
        out.append(text, position, placeholder.begin - position);
        const std::string spec = text.substr(placeholder.begin, placeholder.end - placeholder.begin);
        if (placeholder.kind == 0) {
            out += '%';
        } else {
            // Each conversion is formatted on its own, with the type its letter wants.
            const Argument& argument = arguments[next++];
            if (const long long* integer = std::get_if<long long>(&argument)) {
                const char letter = spec.back();
                // With length modifiers refused, the conversion reads an int or an unsigned int,
                // so the long long must be narrowed to just that type. A count beyond 32 bits has
                // to come in as a text argument.
                out += (letter == 'd' || letter == 'i') ? formatOne(spec, static_cast<int>(*integer))
                                                         : formatOne(spec, static_cast<unsigned int>(*integer));
            } else if (const double* real = std::get_if<double>(&argument)) {
                out += formatOne(spec, *real);
            } else {
                out += formatOne(spec, std::get<std::string>(argument).c_str());
            }
        }
        position = placeholder.end;
    }
    out.append(text, position, std::string::npos);
    return out;
}
