#include "kumo/platform/host/store/SavedStateNotice.h"

#include "kumo/platform/host/store/OneLineText.h"

#include <algorithm>

namespace host {

namespace {

using Read = Defaults::LoadReport::Read;

// Where the file as it stood is, as the end of a sentence (the line) and as the end of the
// box's text, the path on a line of its own. The line shows a name as one line whatever it
// holds: a copy found by its bytes has whatever name stood beside the saved state.
struct Whereabouts {
    std::string line;
    std::string box;
};

Whereabouts whereabouts(const Defaults::LoadReport& report, const std::string& file) {
    if (!report.keptAs.empty()) {
        return {file + " is kept as it was, nothing in it changed, as " + oneLineText(report.keptAs),
                "The " + file + " is kept as it was, nothing in it changed, as\n" + report.keptAs};
    }
    if (report.toBeKept) {
        // Not moved or copied aside yet (no save yet, or the try failed): no save replaces
        // it before it is.
        return {file + " stays as it was at " + oneLineText(report.path) +
                    ", and is kept beside it before the first save replaces it",
                "The " + file + " stays as it was at\n" + report.path +
                    "\nand is kept beside it before the first save replaces it."};
    }
    // Removed by someone else before it could be kept.
    return {file + " is no longer at " + oneLineText(report.path), "The " + file + " is no longer at\n" + report.path};
}

// A save whose XML breaks: read up to the break, the rest left out, and what was left out
// before it besides.
SavedStateNotice brokenNotice(const Defaults::LoadReport& report) {
    const size_t before = report.leftOutCount - std::min(report.leftOutCount, report.brokenCount);
    const bool one = before == 1;
    const bool named = !report.firstLeftOut.empty();
    std::string line = "the saved game was read up to where its XML breaks (" + report.broken + ")";
    std::string box = "The saved game was read up to where its XML breaks:\n" + report.broken + "\n";
    if (before > 0) {
        const std::string count = std::to_string(before) + (one ? " more entry or spot" : " more entries or spots");
        line += "; before it, " + count + " could not be read and " + (one ? "was" : "were") + " left out" +
                (named ? " (" + std::string(one ? "" : "the first: ") + report.firstLeftOut + ")" : "");
        box += "\nBefore it, " + count + (one ? " was" : " were") + " left out" +
               (named ? std::string(one ? ":\n" : ". The first:\n") + report.firstLeftOut : ".") + "\n";
    }
    const Whereabouts where = whereabouts(report, "file as it stood");
    return {line + "; the game goes on with what came before, and the " + where.line,
            box + "\nThe game goes on with what came before. " + where.box};
}

}  // namespace

std::optional<SavedStateNotice> savedStateNotice(const Defaults::LoadReport& report) {
    switch (report.read) {
        case Read::Unreadable: {
            const Whereabouts where = whereabouts(report, "old file");
            return SavedStateNotice{
                "the saved game could not be read (" + report.reason + "); a new game starts, and the " + where.line,
                "The saved game could not be read:\n" + report.reason + "\n\nA new game starts. " + where.box};
        }
        case Read::EntriesLeftOut: {
            if (!report.broken.empty()) {
                return brokenNotice(report);
            }
            const bool one = report.leftOutCount == 1;
            const std::string count =
                std::to_string(report.leftOutCount) + (one ? " entry or spot" : " entries or spots");
            const bool named = !report.firstLeftOut.empty();
            const Whereabouts where = whereabouts(report, "file as it stood");
            return SavedStateNotice{
                "the saved game was read in part: " + count + " could not be read and " + (one ? "was" : "were") +
                    " left out" +
                    (named ? " (" + std::string(one ? "" : "the first: ") + report.firstLeftOut + ")" : "") +
                    "; the game goes on with the rest, and the " + where.line,
                "Part of the saved game could not be read: " + count + (one ? " was" : " were") + " left out" +
                    (named ? std::string(one ? ":\n" : ". The first:\n") + report.firstLeftOut : ".") +
                    "\n\nThe game goes on with the rest. " + where.box};
        }
        case Read::NoFile:
        case Read::Whole:
        case Read::CannotOpen:
            break;
    }
    return std::nullopt;
}

}  // namespace host
