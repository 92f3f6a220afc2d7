/*
 * Works out the user's language from a stored override or, without one, from the environment. Both
 * sources pass through identifierFromPosix(), so callers get one spelling whichever was used. An
 * empty override means that none is set.
 */
#include "kumo/platform/host/Locale.h"

#include <cctype>
#include <cstdlib>

namespace host {

namespace {

std::string& overrideIdentifier() {
    static std::string identifier;
    return identifier;
}

// Compares ranges instead of calling std::isalpha, whose answer depends on the C locale.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSeparator(char c) { return c == '-' || c == '_' || c == '.' || c == '@'; }

}  // namespace

std::vector<std::string> Locale::preferredLanguages() {
    const std::string& chosen = overrideIdentifier();
    return {chosen.empty() ? environmentIdentifier() : chosen};
}

void Locale::setPreferredLanguage(const std::string& identifier) {
    // Empty text is kept empty here, since identifierFromPosix() would turn it into "en" and hide
    // the environment.
    overrideIdentifier() = identifier.empty() ? std::string() : identifierFromPosix(identifier);
}

std::string Locale::environmentIdentifier() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable with a value decides, even when it names no language: LC_ALL=C gives
        // "en" although LANG is ja_JP.
        if (value != nullptr && value[0] != '\0') {
            return identifierFromPosix(value);
        }
    }
    return "en";
}

std::string Locale::identifierFromPosix(const std::string& name) {
    std::string identifier = name.substr(0, name.find_first_of(".@"));
    if (identifier == "C" || identifier == "POSIX") {
        return "en";
    }
    std::size_t language = 0;
    while (language < identifier.size() && isAsciiLetter(identifier[language])) {
        ++language;
    }
    // "fr_FR.UTF-8" is "fr_FR" by now, with 2 letters before the separator; "english" has 7 and
    // "en1" ends in no separator, so both give "en".
    const bool languageEnds = language == identifier.size() || isSeparator(identifier[language]);
    if (language < 2 || language > 3 || !languageEnds) {
        return "en";
    }
    for (char& c : identifier) {
        if (c == '_') {
            c = '-';
        } else if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '-') {
            // Keep only what an identifier can hold.
            return languageCode(identifier);
        }
    }
    // Only the language part is lowered: "PT_BR" becomes "pt-BR".
    for (std::size_t i = 0; i < language; ++i) {
        identifier[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(identifier[i])));
    }
    return identifier;
}

std::string Locale::languageCode(const std::string& identifier) {
    std::string code;
    for (char c : identifier) {
        if (isSeparator(c)) {
            break;
        }
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

}  // namespace host
