#pragma once

#include "kumo/platform/host/Journal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

/// What stands in for the ways out of the application: opening URLs (other applications,
/// the store page), the general pasteboard and the social compose sheets of Twitter and
/// Facebook. Nothing is opened or posted here: each call is written to a journal in the
/// data directory ("outside-journal.txt") and to the log, and answered as the platform
/// would, with every application installed unless a test says otherwise. A compose sheet
/// reports at the next refresh of the main run loop, as "done" unless a test says
/// otherwise. Main thread only.
class Outside {
public:
    static constexpr const char* kJournalFile = "outside-journal.txt";
    static constexpr const char* kGeneralPasteboardName = "com.apple.UIKit.pboard.general";

    enum class ComposeService { Twitter, Facebook };
    /// Receives the end of a compose sheet: true when posted, false when cancelled.
    using ComposeFinished = std::function<void(bool done)>;

    static Outside& shared();

    /// Whether an application takes the URL: it has a scheme ("name:") that no test
    /// marked as missing.
    bool canOpenURL(const std::string& url) const;
    /// Asks for the URL to be opened; the answer of `canOpenURL`.
    bool openURL(const std::string& url);

    /// The general pasteboard's name.
    std::string pasteboardName() const { return kGeneralPasteboardName; }
    /// Puts data of a type (such as "public.png") on the general pasteboard.
    void setPasteboardData(const std::string& type, const std::vector<std::uint8_t>& data);
    std::optional<std::vector<std::uint8_t>> pasteboardData(const std::string& type) const;

    /// Presents the compose sheet of a service with a text and an image file, animated or
    /// not; `finished` receives the outcome.
    void presentComposer(ComposeService service, const std::string& text, const std::string& imagePath, bool animated,
                         ComposeFinished finished);

    // For tests.

    /// Marks the application of a URL scheme as missing (or installed again).
    void setSchemeAvailable(const std::string& scheme, bool available);
    /// The next compose sheet ends as posted (true) or cancelled.
    void setNextComposeDone(bool done) { _nextComposeDone = done; }
    std::string journalPath() const { return _journal.path(); }
    void reset();

private:
    Outside();

    Journal _journal;
    std::set<std::string> _missingSchemes;
    std::map<std::string, std::vector<std::uint8_t>> _pasteboard;
    bool _nextComposeDone = true;
    std::uint64_t _generation = 0;
};

}  // namespace host
