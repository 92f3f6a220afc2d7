#include "kumo/platform/host/store/PlistXmlMarkup.h"

#include "kumo/platform/host/store/PlistXmlText.h"

#include <algorithm>
#include <utility>

namespace host::plist {

namespace {

// Whether a line ends at `i`: at a LF, or at a CR that no LF follows (CR LF ends one line).
bool lineEndsAt(std::string_view text, size_t i) {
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

size_t nextLineStart(std::string_view text, size_t at) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
        return end;
    }
    return end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
}

size_t markupStartAt(std::string_view text, size_t at) {
    const size_t open = text.rfind('<', at);
    return open != std::string_view::npos && text.find('>', open) >= at ? open : at;
}

bool onlyEndTags(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        if (isXmlSpace(text[at])) {
            ++at;
        } else if (text.compare(at, 2, "</") == 0) {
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

std::string_view endTagNameAt(std::string_view text, size_t at) {
    if (text.compare(at, 2, "</") != 0) {
        return {};
    }
    const size_t from = at + 2;
    size_t to = from;
    while (to < text.size() && !isXmlSpace(text[to]) && text[to] != '>' && text[to] != '<') {
        ++to;
    }
    return text.substr(from, to - from);
}

bool completeEndTagAt(std::string_view text, size_t at) {
    if (text.compare(at, 2, "</") != 0) {
        return false;
    }
    const size_t close = text.find_first_of("<>", at + 2);
    return close != std::string_view::npos && text[close] == '>';
}

bool loneEndTagLineAt(std::string_view text, size_t at) {
    if (text.compare(at, 2, "</") != 0) {
        return false;
    }
    size_t before = at;
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) {
        --before;
    }
    if (before > 0 && text[before - 1] != '\n' && text[before - 1] != '\r') {
        return false;
    }
    size_t after = text.find('>', at);
    if (after == std::string_view::npos) {
        return false;
    }
    ++after;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) {
        ++after;
    }
    return after == text.size() || text[after] == '\n' || text[after] == '\r';
}

bool keyTagAt(std::string_view text, size_t at) {
    if (text.compare(at, 4, "<key") != 0 || at + 4 >= text.size()) {
        return false;
    }
    const char after = text[at + 4];
    return after == '>' || after == '/' || isXmlSpace(after);
}

size_t endOfSectionOpenAt(std::string_view text, size_t from, size_t to) {
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    while (from < to) {
        const std::string_view range = text.substr(from, to - from);
        size_t opens = std::string_view::npos;
        std::string_view closer;
        for (const auto& [opener, close] : kSections) {
            const size_t found = range.find(opener);
            if (found < opens) {
                opens = found;
                closer = close;
            }
        }
        if (opens == std::string_view::npos) {
            return std::string_view::npos;
        }
        const size_t closes = text.find(closer, from + opens + 2 + (closer == "-->" ? 2 : 0));
        if (closes == std::string_view::npos) {
            return text.size();
        }
        from = closes + closer.size();
        if (from > to) {
            return from;
        }
    }
    return std::string_view::npos;
}

std::optional<EntryLine> nextEntryLine(std::string_view text, size_t from, uint64_t line,
                                      PlistXmlLayout::Indent indent, size_t sectionsFrom) {
    size_t at = from;
    size_t checkedTo = std::min(sectionsFrom, from);
    while (at < text.size()) {
        size_t markup = at;
        uint32_t tabs = 0;
        while (markup < text.size() && (text[markup] == ' ' || text[markup] == '\t')) {
            tabs += text[markup] == '\t' ? 1 : 0;
            ++markup;
        }
        size_t next = markup;
        if (static_cast<int64_t>(markup - at) == indent.width && tabs == indent.tabs && keyTagAt(text, markup)) {
            const size_t sectionEnd = endOfSectionOpenAt(text, checkedTo, at);
            if (sectionEnd == std::string_view::npos) {
                return EntryLine{at, line};
            }
            checkedTo = sectionEnd;
            next = std::max(next, sectionEnd);
        }
        // On to the next line start, counting the line ends passed.
        line += lineAt(text.substr(at), next - at) - 1;
        const size_t start = nextLineStart(text, next);
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        at = start;
        ++line;
    }
    return std::nullopt;
}

size_t blankBeforeDeclaration(std::string_view text) {
    constexpr std::string_view kOrderMark = "\xEF\xBB\xBF";
    constexpr std::string_view kDeclaration = "<?xml";
    size_t at = text.starts_with(kOrderMark) ? kOrderMark.size() : 0;
    const size_t blankFrom = at;
    while (at < text.size() && isXmlSpace(text[at])) {
        ++at;
    }
    const bool declaration = text.substr(at).starts_with(kDeclaration) && at + kDeclaration.size() < text.size() &&
                             isXmlSpace(text[at + kDeclaration.size()]);
    return at > blankFrom && declaration ? at : 0;
}

}  // namespace host::plist
