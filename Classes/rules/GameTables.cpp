/*
 * Holds a schema of the expected keys, checks a table tree against it and reads single values out
 * of such a tree. load() runs check() on a server file and falls back to the bundle when there is
 * a problem; check() first compares kinds and arguments with the schema, then hands over to
 * checkConstraints() for ranges and relations. The typed getters all go through lookup(), which
 * walks the path with find(), tests the kind with isKind() and logs a failure. The schema and the
 * set of logged failures live for the whole process.
 */
#include "Classes/rules/GameTables.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <set>

namespace {

// What a key holds: a text, an integer, a real (an integer is a real too), a decimal text
// of a 64-bit integer, or a dictionary.
enum class Kind { Text, Integer, Real, Decimal, Map };

// One expected key. check() uses the path, kind and arguments; `most` is read in
// checkConstraints(), and there just for the kinds Real and Integer, so a limit on a Decimal entry
// would have no effect.
struct Entry {
    std::vector<std::string> path;
    Kind kind;
    const char* arguments;  // for texts the code formats: the kinds it passes; else null
    double most;            // for numbers: the largest value that makes sense
};

// No finite number is greater than infinity, so a key added without a limit of its own is not
// capped.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// Far above anything the game is tuned for, low enough that no product of them with the
// counters' limits leaves the finite reals.
constexpr double kMostPerCatRate = 1e12;
// Limits effect_mag both in the schema and for each boost in checkConstraints(), whose message
// spells out the 100: change the two together.
constexpr double kMostBoostFactor = 100;
// 1440, one day in minutes; an effect_time of exactly 1440 still passes.
constexpr double kMostBoostMinutes = 24 * 60;
// 86400, one day in seconds.
constexpr double kMostSeconds = 24 * 60 * 60;
// The raid keys have two digits.
constexpr double kMostRaids = 99;

// Writes a path with slashes, {"classes", "1", "name"} as "classes/1/name". formatArguments() uses
// this form as its lookup key, so its callers depend on it.
std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& part : path) {
        out += out.empty() ? part : "/" + part;
    }
    return out;
}

// Whatever is added here becomes mandatory: check() reports a listed key that is absent, and
// load() then refuses the whole server file. A new key therefore has to be in the bundled tables
// and in the server files as well.
std::vector<Entry> buildSchema() {
    std::vector<Entry> schema;
    // The defaults stand for a text that is not formatted and a number without an upper limit.
    auto add = [&schema](std::vector<std::string> path, Kind kind, const char* arguments = nullptr,
                         double most = kUnbounded) { schema.push_back({std::move(path), kind, arguments, most}); };
    // Lets a limit be given without naming the arguments, which stay null for numbers.
    auto addNumber = [&add](std::vector<std::string> path, Kind kind, double most) {
        add(std::move(path), kind, nullptr, most);
    };
    // Gives 60 entries, five for each of the numbers 1 to 12. The numbers are turned into text
    // because the steps of a path are dictionary keys.
    for (int n = 1; n <= 12; ++n) {
        const std::string c = std::to_string(n);
        addNumber({"classes", c, "fecundity"}, Kind::Real, kMostPerCatRate);
        add({"classes", c, "name"}, Kind::Text);
        add({"classes", c, "release"}, Kind::Decimal);
        add({"classes", c, "powerup"}, Kind::Integer);
        add({"classes", c, "dialog_text"}, Kind::Text);
    }
    // Each letter gives the kind of one argument, so "sds" stands for three. check() passes the
    // letters to TextFormat::accepts(), so they must change together with the arguments the
    // callers pass.
    add({"classes", "head_left"}, Kind::Text, "sds");
    add({"classes", "head_right"}, Kind::Text, "s");
    for (const char* key : {"heading01", "heading02", "heading03", "dialog_text_hide01", "dialog_text_hide02", "powerup"}) {
        add({"classes", key}, Kind::Text);
    }
    add({"classes", "dialog_text1"}, Kind::Text, "s");
    add({"classes", "dialog_text2"}, Kind::Text, "d");
    add({"classes", "dialog_text5"}, Kind::Text, "s");
    add({"classes", "dialog_text_hide03"}, Kind::Text, "d");
    for (const char* key : {"unit", "unit_power", "class_unit"}) {
        add({"common", key}, Kind::Text);
    }
    // 99 is the one boost that must exist. Other boosts may be present and have their factor and
    // time checked in checkConstraints().
    addNumber({"item", "boost", "99", "effect_mag"}, Kind::Real, kMostBoostFactor);
    addNumber({"item", "boost", "99", "effect_time"}, Kind::Real, kMostBoostMinutes);
    add({"item", "boost", "99", "price"}, Kind::Integer);
    add({"item", "boost", "99", "dialog_text"}, Kind::Text);
    add({"item", "boost", "common_text"}, Kind::Text, "dd");
    add({"item", "charges", "dialog_text"}, Kind::Text, "dds");
    // Starts at 0, unlike the classes above, so there are thirteen entries of each sort.
    for (int k = 0; k <= 12; ++k) {
        add({"item", "class", std::to_string(k), "name"}, Kind::Text);
        add({"item", "class", std::to_string(k), "text"}, Kind::Text);
    }
    add({"item", "class", "dialog_text1"}, Kind::Text);
    add({"item", "class", "dialog_text2"}, Kind::Text);
    for (int level = 1; level <= 8; ++level) {
        const std::string l = std::to_string(level);
        add({"production", l, "value"}, Kind::Decimal);
        add({"production", l, "name"}, Kind::Text);
        add({"production", l, "dialog_text"}, Kind::Text);
        // Levels 2 to 4 need an "unlock" and levels 5 to 8 a "release"; level 1 needs neither.
        if (level >= 2 && level <= 4) {
            add({"production", l, "unlock"}, Kind::Integer);
        }
        if (level >= 5) {
            add({"production", l, "release"}, Kind::Integer);
        }
    }
    add({"production", "dialog_text1"}, Kind::Text, "d");
    add({"production", "dialog_text2"}, Kind::Text, "d");
    add({"production", "dialog_text3"}, Kind::Text);
    addNumber({"dialog", "movie_gift"}, Kind::Integer, kMostSeconds);
    add({"dialog", "movie_res"}, Kind::Text, "s");
    add({"dialog", "movie"}, Kind::Text, "s");
    add({"dialog", "share"}, Kind::Text, "df");
    add({"dialog", "review"}, Kind::Text, "dd");
    add({"dialog", "use_item"}, Kind::Text, "s");
    add({"dialog", "release20_01"}, Kind::Text, "s");
    add({"dialog", "not_release"}, Kind::Text, "s");
    add({"dialog", "get_item"}, Kind::Text, "s");
    add({"dialog", "get_item2"}, Kind::Text, "s");
    add({"dialog", "release"}, Kind::Text, "d");
    for (const char* key : {"not_movie", "reincarnation_00", "reincarnation_01", "ranking", "release20_00",
                            "last_release00", "last_release01", "felklist", "get_item3", "charges_res_text"}) {
        add({"dialog", key}, Kind::Text);
    }
    for (const char* key : {"dialog_text1", "dialog_text3", "dialog_text4", "dialog_text5", "dialog_text2_00",
                            "dialog_text2_01", "dialog_text6_00", "dialog_text6_01", "dialog_text7_00",
                            "dialog_text7_01", "dialog_text10_00", "dialog_text10_01", "dialog_text10_02"}) {
        add({"tutorial", key}, Kind::Text);
    }
    add({"notice", "routine_notice_text"}, Kind::Text);
    add({"notice", "notice_text"}, Kind::Text);
    addNumber({"notice", "notice_time"}, Kind::Integer, kMostSeconds);
    addNumber({"notice", "notice_time_sum"}, Kind::Integer, kMostSeconds);
    addNumber({"notice", "background-raid_count"}, Kind::Integer, kMostRaids);
    addNumber({"notice", "local_notice_count"}, Kind::Integer, kMostRaids);
    add({"share", "base_ios"}, Kind::Text, "s");
    add({"share", "chara"}, Kind::Text, "s");
    add({"share", "boost"}, Kind::Text);
    // Each number names two separate places, for 1 "share/still1" and "still/1/release".
    for (int n = 1; n <= 6; ++n) {
        add({"share", "still" + std::to_string(n)}, Kind::Text);
        add({"still", std::to_string(n), "release"}, Kind::Decimal);
    }
    add({"still", "dialog_text1"}, Kind::Text, "s");
    add({"still", "dialog_text2"}, Kind::Text);
    add({"still", "dialog_text3"}, Kind::Text);
    for (const char* key : {"heading01", "head01", "heading02"}) {
        add({"shop", key}, Kind::Text);
    }
    for (const char* key : {"item", "list", "still", "door"}) {
        add({"record", "complete", key}, Kind::Text);
        add({"record", "limit", key}, Kind::Text);
    }
    for (int row = 1; row <= 8; ++row) {
        add({"record", "status", std::to_string(row)}, Kind::Text);
    }
    add({"app", "APPLE_ID"}, Kind::Integer);
    return schema;
}

// Built on the first call and never changed afterwards, so references to it stay valid and the
// language guards the first call between threads.
const std::vector<Entry>& schema() {
    static const std::vector<Entry> entries = buildSchema();
    return entries;
}

// The value at the path, or null when a step is missing or not a dictionary.
const kumo::Value* find(const kumo::ValueMap& tables, GameTables::Path path) {
    // `current` is the dictionary the next step looks in, and null once a value that is not a
    // dictionary is reached. With {"classes", "1", "name", "x"} the name is a text, so the step
    // "x" ends in null. An empty path gives null too.
    const kumo::ValueMap* current = &tables;
    const kumo::Value* value = nullptr;
    for (std::string_view part : path) {
        if (current == nullptr) {
            return nullptr;
        }
        const auto found = current->find(std::string(part));
        if (found == current->end()) {
            return nullptr;
        }
        value = &found->second;
        current = value->getType() == kumo::Value::Type::MAP ? &value->asValueMap() : nullptr;
    }
    return value;
}

// The same walk as find(), for the paths the schema owns: a vector cannot be turned into the
// initializer list that find() takes. A change to one walk belongs in the other, or check() and
// the lookups would disagree about a key.
const kumo::Value* findPath(const kumo::ValueMap& tables, const std::vector<std::string>& path) {
    const kumo::ValueMap* current = &tables;
    const kumo::Value* value = nullptr;
    for (const std::string& part : path) {
        if (current == nullptr) {
            return nullptr;
        }
        const auto found = current->find(part);
        if (found == current->end()) {
            return nullptr;
        }
        value = &found->second;
        current = value->getType() == kumo::Value::Type::MAP ? &value->asValueMap() : nullptr;
    }
    return value;
}

// Takes an optional minus and digits, nothing else: an empty text, "-", "+5" and " 5" are refused.
bool isDecimalText(const std::string& text) {
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    // The 19 characters include the minus. Nineteen digits can still exceed 9223372036854775807,
    // and strtoll then returns that maximum.
    if (i >= text.size() || text.size() > 19) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The kinds overlap: a stored integer passes as Integer, Real and Decimal, and the text "1500" as
// both Text and Decimal. A real never passes as Integer, even when it is whole.
bool isKind(const kumo::Value& value, Kind kind) {
    using Type = kumo::Value::Type;
    switch (kind) {
        case Kind::Text:
            return value.getType() == Type::STRING;
        case Kind::Integer:
            return value.getType() == Type::INTEGER;
        case Kind::Real:
            return value.getType() == Type::INTEGER || value.getType() == Type::FLOAT || value.getType() == Type::DOUBLE;
        case Kind::Decimal:
            return value.getType() == Type::INTEGER || (value.getType() == Type::STRING && isDecimalText(value.asString()));
        case Kind::Map:
            return value.getType() == Type::MAP;
    }
    return false;
}

// The words complete the sentence in check(), as in "classes/1/name is not a text".
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Text: return "a text";
        case Kind::Integer: return "an integer";
        case Kind::Real: return "a number";
        case Kind::Decimal: return "a decimal integer text";
        case Kind::Map: return "a dictionary";
    }
    return "";
}

// Gives the same slash form as joined(), so the log lines and the problems of check() name a key
// alike.
std::string pathText(GameTables::Path path) {
    std::string out;
    for (std::string_view part : path) {
        out += out.empty() ? std::string(part) : "/" + std::string(part);
    }
    return out;
}

// The value of the kind at the path, or null with a log line (once per path and problem).
const kumo::Value* lookup(const kumo::ValueMap& tables, GameTables::Path path, Kind kind) {
    const kumo::Value* value = find(tables, path);
    if (value != nullptr && isKind(*value, kind)) {
        return value;
    }
    // Reached just when a lookup fails, so a successful one takes no lock. The set outlives the
    // call, which is what keeps a lookup repeated at each frame from filling the log.
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::string where = pathText(path);
    std::lock_guard<std::mutex> lock(mutex);
    // The mark at the end separates the two problems: "classes/1/name?" is recorded for a missing
    // key and "classes/1/name!" for a wrong kind, so one path logs at most twice.
    if (reported.insert(where + (value == nullptr ? "?" : "!")).second) {
        kumo::log("game table key %s is %s; its default is used", where.c_str(),
                  value == nullptr ? "missing" : "of the wrong kind");
    }
    return nullptr;
}

// Expects a value that has already passed isKind() as a number, as the callers here make sure.
double numberOf(const kumo::Value& value) { return value.asDouble(); }

// Adds problems of range and of relation between values. It runs after the schema pass of check(),
// but on the same tables even when that pass found problems, so it must cope with absent keys and
// wrong kinds itself.
void checkConstraints(const kumo::ValueMap& tables, std::vector<std::string>& problems) {
    // A key that is absent or not a number reads as the fallback. With a fallback of 0 a missing
    // notice_time gives two problems, "is missing" from check() and "is below 1" from here.
    auto number = [&tables](std::initializer_list<std::string_view> path, double fallback) {
        const kumo::Value* value = find(tables, path);
        return value != nullptr && isKind(*value, Kind::Real) ? numberOf(*value) : fallback;
    };
    const kumo::Value* release = find(tables, {"classes", "1", "release"});
    // 150 passes and 151 is a problem. The kind is tested before the text is parsed; an absent
    // release has already been reported.
    if (release != nullptr && isKind(*release, Kind::Decimal) && std::strtoll(release->asString().c_str(), nullptr, 10) > 150) {
        problems.push_back("classes/1/release is above 150, the cats the tutorial gives");
    }
    const double unlock2 = number({"production", "2", "unlock"}, 0);
    const double unlock3 = number({"production", "3", "unlock"}, 0);
    const double unlock4 = number({"production", "4", "unlock"}, 0);
    // The rise must be strict: 10, 20, 30 passes, while 10, 20, 20 is a problem. An absent unlock
    // counts as 0.
    if (!(unlock2 < unlock3 && unlock3 < unlock4)) {
        problems.push_back("production unlocks of levels 2, 3 and 4 do not rise");
    }
    // LocalNotices::planBackground() uses this value as the bound of its random draws.
    if (number({"notice", "notice_time"}, 0) < 1) {
        problems.push_back("notice/notice_time is below 1");
    }
    // The planning loop of LocalNotices runs from 1 to this count, so below 1 it would plan no
    // raid.
    if (number({"notice", "background-raid_count"}, 0) < 1) {
        problems.push_back("notice/background-raid_count is below 1");
    }
    // Goes with LocalNotices::kAnnouncedRaids: cancelAll() cancels the ids from 1 to this count,
    // so a smaller one would leave an announced raid scheduled after the return.
    if (number({"notice", "local_notice_count"}, 0) < 3) {
        problems.push_back("notice/local_notice_count is below 3");
    }
    if (number({"dialog", "movie_gift"}, 0) < 0) {
        problems.push_back("dialog/movie_gift is negative");
    }
    // Covers each boost in the tables, not just the 99 that the schema names.
    const kumo::Value* boosts = find(tables, {"item", "boost"});
    if (boosts != nullptr && boosts->getType() == kumo::Value::Type::MAP) {
        for (const auto& [id, boost] : boosts->asValueMap()) {
            // "common_text" stands among the boosts as a plain text; it and anything else that is
            // not a dictionary is passed over.
            if (boost.getType() != kumo::Value::Type::MAP) {
                continue;
            }
            const auto found = boost.asValueMap().find("effect_mag");
            // The range is written as a negated "inside" test so that a NaN, for which each
            // comparison is false, counts as a problem. Here an absent factor is a problem as
            // well.
            if (found == boost.asValueMap().end() || !isKind(found->second, Kind::Real) ||
                !(numberOf(found->second) > 0 && numberOf(found->second) <= kMostBoostFactor)) {
                problems.push_back("item/boost/" + id + "/effect_mag is not above 0 and at most 100");
            }
            const auto time = boost.asValueMap().find("effect_time");
            // Unlike the factor, a time of 0 is allowed.
            if (time == boost.asValueMap().end() || !isKind(time->second, Kind::Real) ||
                !(numberOf(time->second) >= 0 && numberOf(time->second) <= kMostBoostMinutes)) {
                problems.push_back("item/boost/" + id + "/effect_time is not a duration");
            }
        }
    }
    // A second walk over the schema, for the ranges of single numbers.
    for (const Entry& entry : schema()) {
        const kumo::Value* value = findPath(tables, entry.path);
        // The schema pass of check() has already reported these.
        if (value == nullptr || !isKind(*value, entry.kind)) {
            continue;
        }
        if (entry.kind == Kind::Real || entry.kind == Kind::Integer) {
            const double number = numberOf(*value);
            // Has to come first: a NaN is neither below 0 nor above the limit and would slip
            // through the two tests that follow. The chain reports one problem per number.
            if (!std::isfinite(number)) {
                problems.push_back(joined(entry.path) + " is not a finite number");
            } else if (number < 0) {
                problems.push_back(joined(entry.path) + " is negative");
            } else if (number > entry.most) {
                // The limit is finite whenever this branch is reached, since a finite number
                // cannot exceed infinity; the cast to an integer depends on that.
                problems.push_back(joined(entry.path) + " is above " + std::to_string(static_cast<long long>(entry.most)));
            }
        }
        // isDecimalText() lets a minus through, so "-5" is of the right kind and is caught here.
        // Decimals have no upper limit of their own.
        if (entry.kind == Kind::Decimal && std::strtoll(value->asString().c_str(), nullptr, 10) < 0) {
            problems.push_back(joined(entry.path) + " is negative");
        }
    }
}

}  // namespace

// The tests on an entry build on each other: the value must exist before its kind is tested, and
// be a text before its placeholders are. An entry therefore gives at most one problem in this
// loop.
std::vector<std::string> GameTables::check(const kumo::ValueMap& tables) {
    std::vector<std::string> problems;
    for (const Entry& entry : schema()) {
        const kumo::Value* value = findPath(tables, entry.path);
        if (value == nullptr) {
            problems.push_back(joined(entry.path) + " is missing");
        } else if (!isKind(*value, entry.kind)) {
            problems.push_back(joined(entry.path) + " is not " + kindName(entry.kind));
        } else if (entry.arguments != nullptr && !TextFormat::accepts(value->asString(), entry.arguments)) {
            problems.push_back(joined(entry.path) + " does not take the arguments " + entry.arguments);
        }
    }
    // Runs whatever the loop found, so that one call lists the problems of both passes.
    checkConstraints(tables, problems);
    return problems;
}

// The map is built from the schema on the first call and kept, so the returned pointer stays valid
// for the whole process. "item/charges/dialog_text" gives "dds"; a path whose entry has no
// arguments gives null, as does an unknown one.
const std::string* GameTables::formatArguments(const std::string& path) {
    static const std::map<std::string, std::string> formats = [] {
        std::map<std::string, std::string> out;
        for (const Entry& entry : schema()) {
            if (entry.arguments != nullptr) {
                out[joined(entry.path)] = entry.arguments;
            }
        }
        return out;
    }();
    const auto found = formats.find(path);
    return found == formats.end() ? nullptr : &found->second;
}

// Does not run check(); a bad key in the bundle shows up later, when a lookup logs it and returns
// the default.
kumo::ValueMap GameTables::loadBundled() {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    return files->getValueMapFromFile(files->fullPathForFilename(kBundledFile));
}

// The server file is taken whole or not at all: nothing is merged, so one bad key brings back all
// the bundled values. `out` is overwritten in both cases.
void GameTables::load(kumo::ValueMap& out) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    const std::string serverPath = files->getWritablePath() + kServerFile;
    if (files->isFileExist(serverPath)) {
        // Read into a table of its own, so `out` changes only once the check has passed.
        kumo::ValueMap server = files->getValueMapFromFile(serverPath);
        const std::vector<std::string> problems = check(server);
        if (problems.empty()) {
            out = std::move(server);
            return;
        }
        // Names just the first problem; the list is known to hold one here.
        kumo::log("%s is ignored: %s%s", kServerFile, problems.front().c_str(),
                  problems.size() > 1 ? " (and more)" : "");
    }
    out = loadBundled();
}

// Tests presence alone, whatever the kind, and logs nothing. It can be true for a key whose typed
// lookup still returns the default.
bool GameTables::has(const kumo::ValueMap& tables, Path path) { return find(tables, path) != nullptr; }

// Returns a copy, so the result does not depend on the tables living on.
std::string GameTables::text(const kumo::ValueMap& tables, Path path, const std::string& fallback) {
    const kumo::Value* value = lookup(tables, path, Kind::Text);
    return value != nullptr ? value->asString() : fallback;
}

// Does not convert: a real 5.0 or the text "5" is of the wrong kind and gives the fallback.
int GameTables::integer(const kumo::ValueMap& tables, Path path, int fallback) {
    const kumo::Value* value = lookup(tables, path, Kind::Integer);
    return value != nullptr ? value->asInt() : fallback;
}

// A stored integer is accepted as well, so 2 reads as 2.0.
double GameTables::real(const kumo::ValueMap& tables, Path path, double fallback) {
    const kumo::Value* value = lookup(tables, path, Kind::Real);
    return value != nullptr ? value->asDouble() : fallback;
}

long long GameTables::decimal(const kumo::ValueMap& tables, Path path, long long fallback) {
    const kumo::Value* value = lookup(tables, path, Kind::Decimal);
    if (value == nullptr) {
        return fallback;
    }
    // A text is parsed in base 10 to 64 bits, while a stored integer goes through asInt() and so
    // is limited to the range of an int. Larger amounts have to be kept as text.
    return value->getType() == kumo::Value::Type::STRING ? std::strtoll(value->asString().c_str(), nullptr, 10)
                                                          : static_cast<long long>(value->asInt());
}

// On success the reference points into `tables` and lasts no longer than that dictionary does. On
// failure it is one shared empty map, so callers can loop over the result without a test.
const kumo::ValueMap& GameTables::map(const kumo::ValueMap& tables, Path path) {
    static const kumo::ValueMap empty;
    const kumo::Value* value = lookup(tables, path, Kind::Map);
    return value != nullptr ? value->asValueMap() : empty;
}

// Passes the path along with the text. When the text is missing, lookup() logs it and formatting
// goes on with the default of text().
std::string GameTables::formatted(const kumo::ValueMap& tables, Path path,
                                  const std::vector<TextFormat::Argument>& arguments) {
    return TextFormat::format(pathText(path), text(tables, path), arguments);
}
