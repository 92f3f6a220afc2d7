#pragma once

#include "Classes/rules/TextFormat.h"
#include "kumo/foundation/Value.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// The game tables: "settings.plist" of the bundle, or a "settings_server.plist" placed in
/// the writable directory, which replaces it only when it passes the same checks.
///
/// Every key the game reads is listed here with its kind (and, for texts with
/// placeholders, the arguments the code passes). Lookups never throw: a key that is
/// missing, or holds a value of another kind, is logged and reads as the caller's default.
class GameTables {
public:
    using Path = std::initializer_list<std::string_view>;

    static constexpr const char* kBundledFile = "settings.plist";
    static constexpr const char* kServerFile = "settings_server.plist";

    /// The tables the game plays with (the checked server file, else the bundle's).
    static void load(kumo::ValueMap& out);
    /// The bundle's own tables, whatever the writable directory holds.
    static kumo::ValueMap loadBundled();

    /// Every key the code reads, its kind and the constraints between the values. The
    /// problems found, one line each; none when the tables are sound.
    static std::vector<std::string> check(const kumo::ValueMap& tables);

    /// The kinds of the arguments the code passes to a text of the tables ("" for a text
    /// shown as it is), or nothing when the path is not a text the code formats.
    static const std::string* formatArguments(const std::string& path);

    /// Typed lookups by path ({"classes", "1", "name"}).
    static std::string text(const kumo::ValueMap& tables, Path path, const std::string& fallback = "");
    static int integer(const kumo::ValueMap& tables, Path path, int fallback = 0);
    static double real(const kumo::ValueMap& tables, Path path, double fallback = 0.0);
    /// A count or price kept as decimal text ("1500"), read as a 64-bit integer.
    static long long decimal(const kumo::ValueMap& tables, Path path, long long fallback = 0);
    static const kumo::ValueMap& map(const kumo::ValueMap& tables, Path path);
    static bool has(const kumo::ValueMap& tables, Path path);

    /// A text of the tables with its placeholders filled (see TextFormat); the arguments
    /// must be those the code passes for that text.
    static std::string formatted(const kumo::ValueMap& tables, Path path,
                                 const std::vector<TextFormat::Argument>& arguments);
};
