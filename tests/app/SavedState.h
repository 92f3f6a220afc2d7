#pragma once
// Reads and writes the program's saved state, the key-value store's property list in the
// data directory, for whole-program tests.

#include "support/BinaryPlistWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

/// A game after the tutorial, as `savedStateText` takes it. The keys `kSteadyGameKeys` name
/// stay as they are over a short run; the counts change with the tick and the time away.
inline const std::map<std::string, std::string> kPostTutorialGame = {
    {"tutorial_end", "true"},       {"show_prologue", "true"},     {"class01_count", "10"},
    {"fecundity", "\"10.000000\""}, {"current_count", "\"1000\""}, {"total_count", "\"5000\""},
    {"defense_count", "3"},         {"raid_count", "2"},           {"game_start_time", "1700000000"}};
inline const std::vector<std::string> kSteadyGameKeys = {"tutorial_end", "show_prologue", "class01_count",
                                                          "defense_count", "game_start_time"};

/// Values by key as their text: integers and reals as written, strings unescaped enough
/// for the game's keys, booleans "true" / "false". Read by a plain scan, so that a saved
/// state of hundreds of thousands of entries reads as quickly as a small one.
inline std::map<std::string, std::string> readSavedState(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string plist = text.str();
    std::map<std::string, std::string> values;
    for (size_t at = plist.find("<key>"); at != std::string::npos; at = plist.find("<key>", at)) {
        const size_t keyEnd = plist.find("</key>", at);
        if (keyEnd == std::string::npos) {
            break;
        }
        const std::string key = plist.substr(at + 5, keyEnd - at - 5);
        at = plist.find_first_not_of(" \t\r\n", keyEnd + 6);
        if (at == std::string::npos) {
            break;
        }
        for (const char* kind : {"true", "false"}) {
            if (plist.compare(at, std::strlen(kind) + 3, std::string("<") + kind + "/>") == 0) {
                values[key] = kind;
            }
        }
        if (plist.compare(at, 9, "<string/>") == 0) {
            values[key] = "";
        }
        for (const char* kind : {"integer", "real", "string"}) {
            const std::string open = std::string("<") + kind + ">";
            if (plist.compare(at, open.size(), open) == 0) {
                const size_t end = plist.find('<', at + open.size());
                values[key] = plist.substr(at + open.size(), end - at - open.size());
            }
        }
    }
    return values;
}

/// The text of a saved state to start from: "true"/"false" become booleans, texts in
/// quotes strings, the rest integers.
inline std::string savedStateText(const std::map<std::string, std::string>& values) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : values) {
        out << "\t<key>" << key << "</key>\n";
        if (value == "true" || value == "false") {
            out << "\t<" << value << "/>\n";
        } else if (!value.empty() && value.front() == '"') {
            out << "\t<string>" << value.substr(1, value.size() - 2) << "</string>\n";
        } else {
            out << "\t<integer>" << value << "</integer>\n";
        }
    }
    out << "</dict>\n</plist>\n";
    return out.str();
}

/// The same values as entries of a binary property list's dictionary, as a phone may have
/// written them.
inline void addBinarySavedState(
    kumo::test::BinaryPlistWriter& w,
    std::vector<std::pair<kumo::test::BinaryPlistWriter::Ref, kumo::test::BinaryPlistWriter::Ref>>& entries,
    const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        kumo::test::BinaryPlistWriter::Ref item = 0;
        if (value == "true" || value == "false") {
            item = w.boolean(value == "true");
        } else if (value.front() == '"') {
            item = w.ascii(value.substr(1, value.size() - 2));
        } else {
            item = w.integer(std::stoll(value));
        }
        entries.emplace_back(w.ascii(key), item);
    }
}

/// The same values as a binary property list, as a phone may have written them.
inline std::string binarySavedStateText(const std::map<std::string, std::string>& values) {
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<kumo::test::BinaryPlistWriter::Ref, kumo::test::BinaryPlistWriter::Ref>> entries;
    addBinarySavedState(w, entries, values);
    return w.finish(w.dictionary(entries));
}

/// Writes a saved state to start from (see savedStateText).
inline void writeSavedState(const std::string& path, const std::map<std::string, std::string>& values) {
    std::ofstream(path) << savedStateText(values);
}

/// The banner client's key and spot id in the data directory's service settings: with them
/// the banner stand-in shows a banner and the screens keep its strip under the footer.
inline void writeBannerClient(const std::string& data) {
    std::filesystem::create_directories(data + "/Documents");
    std::ofstream(data + "/Documents/services.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>banner_api_key</key>\n\t<string>" << std::string(40, 'b') << "</string>\n"
           "\t<key>banner_spot_id</key>\n\t<string>654321</string>\n</dict>\n</plist>\n";
}

}  // namespace apptest
