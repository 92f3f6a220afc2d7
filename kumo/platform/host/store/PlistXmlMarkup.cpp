/*
 * Answers questions about a text around a place where its XML broke: which line a place is on,
 * where the markup or note around it starts or ends, and whether a stretch holds only end tags or
 * plain character data. Each function works on the text it is given and keeps no state between
 * calls. PlistXmlReader uses them to word its messages, to choose where a second read stops, and
 * to tell whether anything was lost after the break.
 */
#include "kumo/platform/host/store/PlistXmlMarkup.h"

#include "kumo/platform/host/store/PlistXmlText.h"

#include <utility>

namespace host::plist {

namespace {

// Whether a line ends at `i`: at a LF, or at a CR that no LF follows (CR LF ends one line).
bool lineEndsAt(std::string_view text, size_t i) {
    // The CR of a CR LF does not count, its LF does, so the pair adds one line.
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

}  // namespace

uint64_t lineAt(std::string_view text, size_t at) {
    uint64_t line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        line += lineEndsAt(text, i) ? 1 : 0;
    }
    return line;
}

size_t markupStartAt(std::string_view text, size_t at) {
    const size_t open = text.rfind('<', at);
    // With no '>' after the '<', find gives npos, which is above any `at`, so an unclosed tag
    // still holds the place. In "<key>a" place 2 gives 0, while place 5, past the '>' at 4, gives
    // 5.
    return open != std::string_view::npos && text.find('>', open) >= at ? open : at;
}

std::optional<size_t> noteEndAt(std::string_view text, size_t at) {
    const std::string_view rest = text.substr(at);
    const auto [opener, closer] = rest.starts_with("<!--")        ? std::pair<size_t, std::string_view>{4, "-->"}
                                  : rest.starts_with("<![CDATA[") ? std::pair<size_t, std::string_view>{9, "]]>"}
                                  : rest.starts_with("<?")        ? std::pair<size_t, std::string_view>{2, "?>"}
                                                                  : std::pair<size_t, std::string_view>{0, ""};
    if (opener == 0) {
        return std::nullopt;
    }
    // Searched from past the opener, so that the dashes of "<!-->" cannot serve as its closer too.
    const size_t closed = text.find(closer, at + opener);
    // npos is passed on as it is; adding the closer's length would wrap it round to a small,
    // valid-looking place.
    return closed == std::string_view::npos ? closed : closed + closer.size();
}

bool onlyEndTags(std::string_view text, bool notesToo) {
    size_t at = 0;
    while (at < text.size()) {
        if (isXmlSpace(text[at])) {
            // A CDATA section is left out even with notesToo, since it is character data and not a
            // note.
            ++at;
        } else if (const std::optional<size_t> noteEnd = notesToo && text.compare(at, 9, "<![CDATA[") != 0
                                                               ? noteEndAt(text, at)
                                                               : std::nullopt) {
            if (*noteEnd == std::string_view::npos) {
                return false;
            }
            at = *noteEnd;
        } else if (text.compare(at, 2, "</") == 0) {
            // Whichever comes first decides. A '>' ends the tag, a '<' means it broke before other
            // markup, and neither means the text ended in it, as in "</dict></pli".
            const size_t close = text.find_first_of("<>", at + 2);
            if (close == std::string_view::npos) {
                return true;
            }
            if (text[close] == '<') {
                return false;
            }
            at = close + 1;
        } else {
            return false;
        }
    }
    return true;
}

bool readsAsText(std::string_view text) {
    // Comments, CDATA sections and instructions whole in it, each read past; the text between
    // them is read as text.
    size_t textFrom = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::string_view markup = text.substr(at);
        // Any other '<' gets no closer and so fails the whole text: elements and declarations are
        // no character data.
        const std::string_view closer = markup.starts_with("<!--")        ? "-->"
                                        : markup.starts_with("<![CDATA[") ? "]]>"
                                        : markup.starts_with("<?")        ? "?>"
                                                                          : "";
        const size_t end = closer.empty() ? std::string_view::npos : text.find(closer, at + 2);
        if (end == std::string_view::npos ||
            (closer == "-->" && text.substr(at + 4, end - at - 4).find("--") != std::string_view::npos) ||
            !readsAsText(text.substr(textFrom, at - textFrom))) {
            return false;
        }
        at = end + closer.size();
        textFrom = at;
    }
    text = text.substr(textFrom);
    if (text.find("]]>") != std::string_view::npos) {
        return false;
    }
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const size_t end = text.find(';', at);
        if (end == std::string_view::npos) {
            return false;
        }
        // Runs to the next ';' wherever that is, so the '&' in "a & b;" gives the name " b" and is
        // refused.
        const std::string_view name = text.substr(at + 1, end - at - 1);
        const bool known = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
        // At least one digit must follow the '#', or the 'x' below, so "&#;" and "&#x;" are
        // refused.
        const bool decimal = name.size() > 1 && name[0] == '#' &&
                             name.find_first_not_of("0123456789", 1) == std::string_view::npos;
        const bool hexadecimal = name.size() > 2 && name[0] == '#' && name[1] == 'x' &&
                                 name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
        if (!known && !decimal && !hexadecimal) {
            return false;
        }
    }
    return true;
}

size_t blankBeforeDeclaration(std::string_view text) {
    constexpr std::string_view kOrderMark = "\xEF\xBB\xBF";
    constexpr std::string_view kDeclaration = "<?xml";
    size_t at = text.starts_with(kOrderMark) ? kOrderMark.size() : 0;
    const size_t blankFrom = at;
    while (at < text.size() && isXmlSpace(text[at])) {
        ++at;
    }
    // White space must follow the name, or "<?xml-stylesheet" would pass for the declaration.
    const bool declaration = text.substr(at).starts_with(kDeclaration) && at + kDeclaration.size() < text.size() &&
                             isXmlSpace(text[at + kDeclaration.size()]);
    // A mark with two blanks after it gives 5. A mark alone gives 0, so the reader, which cuts
    // this many bytes off, leaves it in place.
    return at > blankFrom && declaration ? at : 0;
}

}  // namespace host::plist
