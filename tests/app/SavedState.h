#pragma once
// Reads and writes the program's saved state, the key-value store's property list in the
// data directory, for whole-program tests.

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace apptest {

/// Values by key as their text: integers and reals as written, strings unescaped enough
/// for the game's keys, booleans "true" / "false".
inline std::map<std::string, std::string> readSavedState(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string plist = text.str();
    std::map<std::string, std::string> values;
    static const std::regex entry(
        R"(<key>([^<]*)</key>\s*(?:<(integer|real|string)>([^<]*)</(?:integer|real|string)>|<(true|false)/>|<string/>))");
    for (auto it = std::sregex_iterator(plist.begin(), plist.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        values[m[1].str()] = m[4].matched ? m[4].str() : m[3].str();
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

/// Writes a saved state to start from (see savedStateText).
inline void writeSavedState(const std::string& path, const std::map<std::string, std::string>& values) {
    std::ofstream(path) << savedStateText(values);
}

}  // namespace apptest
