// Saved states at the limits of what a read keeps and just past them, in either form: the
// store reads each within the memory the README states, saves what the session adds to it,
// and loses nothing the file held: whatever does not read back stands in a copy kept beside
// the save, whole, and the copies stay few.

#include "kumo/platform/host/store/Defaults.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistLimits.h"
#include "platform/host/ChildProcess.h"
#include "PlistSamples.h"
#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/BinaryPlistWriter.h"
#include "support/HeapPeak.h"
#include "support/Occurrences.h"
#include "support/ReadCost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using host::Defaults;
using host::Plist;
using host::PlistLimits;
using host::PlistValue;
using kumo::test::BinaryPlistWriter;
using Ref = BinaryPlistWriter::Ref;
using Entries = std::vector<std::pair<std::string, PlistValue>>;

// The game beside whatever fills the file, after it in the file: six values (its keys
// counted) and 42 bytes of text.
const Entries kGame{{"class01_count", PlistValue(10)},
                    {"current_count", PlistValue("1000")},
                    {"tutorial_end", PlistValue(true)}};
constexpr uint64_t kGameValues = 6;
constexpr uint64_t kGameText = 42;

void appendXml(const PlistValue& value, std::string* out) {
    if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
        *out += "<dict>";
        for (const auto& [key, item] : *dictionary) {
            *out += "<key>" + key + "</key>";
            appendXml(item, out);
        }
        *out += "</dict>";
    } else if (const PlistValue::Array* array = value.asArray()) {
        *out += "<array>";
        for (const PlistValue& item : *array) {
            appendXml(item, out);
        }
        *out += "</array>";
    } else if (const std::string* text = value.asString()) {
        *out += "<string>" + *text + "</string>";  // the texts here need no escaping
    } else if (const int64_t* number = value.asInteger()) {
        *out += "<integer>" + std::to_string(*number) + "</integer>";
    } else if (const bool* yes = value.asBoolean()) {
        *out += *yes ? "<true/>" : "<false/>";
    }
}

// The XML file of the entries in their order, as a writer without limits would write it,
// padded with white space to `size` bytes when given.
std::string xmlFile(const Entries& entries, size_t size = 0) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) {
        text += "<key>" + key + "</key>";
        appendXml(value, &text);
        text += "\n";
    }
    const std::string end = "</dict>\n</plist>\n";
    if (size > text.size() + end.size()) {
        text.append(size - text.size() - end.size(), ' ');
    }
    return text + end;
}

Ref binaryObject(const PlistValue& value, BinaryPlistWriter& w) {
    if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
        std::vector<std::pair<Ref, Ref>> refs;
        for (const auto& [key, item] : *dictionary) {
            refs.emplace_back(w.ascii(key), binaryObject(item, w));
        }
        return w.dictionary(refs);
    }
    if (const PlistValue::Array* array = value.asArray()) {
        std::vector<Ref> refs;
        refs.reserve(array->size());
        for (const PlistValue& item : *array) {
            refs.push_back(binaryObject(item, w));
        }
        return w.array(std::move(refs));
    }
    if (const std::string* text = value.asString()) {
        return w.ascii(*text);
    }
    if (const int64_t* number = value.asInteger()) {
        return w.integer(*number);
    }
    return w.boolean(*value.asBoolean());
}

// The binary file of the entries in their order, every value its own object; `size` bytes
// when given, made up by an object nothing uses.
std::string binaryFile(const Entries& entries, size_t size = 0) {
    size_t padding = 0;
    for (;;) {
        BinaryPlistWriter w;
        std::vector<std::pair<Ref, Ref>> refs;
        for (const auto& [key, value] : entries) {
            refs.emplace_back(w.ascii(key), binaryObject(value, w));
        }
        const Ref top = w.dictionary(refs);
        if (padding > 0) {
            w.data(std::string(padding, '\0'));
        }
        std::string bytes = w.finish(top, 4, 4);
        if (size == 0 || bytes.size() == size) {
            return bytes;
        }
        padding += size - bytes.size();  // the padding's own header takes the same bytes again
    }
}

Entries withGame(Entries filler) {
    filler.insert(filler.end(), kGame.begin(), kGame.end());
    return filler;
}

// A state: what the file holds, as a read without limits would read it, and its bytes.
struct State {
    PlistValue::Dictionary held;
    std::string bytes;
};

PlistValue::Dictionary heldOf(const Entries& entries) {
    PlistValue::Dictionary held;
    for (const auto& [key, value] : entries) {
        held.insert_or_assign(key, value);
    }
    return held;
}

State asFile(const Entries& entries, bool binary, size_t size = 0) {
    return {heldOf(entries), binary ? binaryFile(entries, size) : xmlFile(entries, size)};
}

// Values in all: the top dictionary, the game's, and the filler's key, array and items.
State values(uint64_t total, bool binary) {
    return asFile(withGame({{"aa_fill", PlistValue(PlistValue::Array(total - 1 - kGameValues - 2, PlistValue(true)))}}),
                  binary);
}

State text(uint64_t total, bool binary) {
    return asFile(withGame({{"aa_fill", PlistValue(std::string(total - kGameText - 7, 'x'))}}), binary);
}

// Arrays nested below the top dictionary, the deepest holding a value.
State depth(int containers, bool binary) {
    return asFile(withGame({{"aa_deep", hosttest::nestedValue(containers, false, PlistValue(7))}}), binary);
}

State size(size_t bytes, bool binary) { return asFile(withGame({{"aa_fill", PlistValue("x")}}), binary, bytes); }

// One small array used `uses` times (2 values a use), and an array of `rest` items.
State shared(uint64_t uses, uint64_t rest) {
    State state;
    state.held = heldOf(withGame(
        {{"aa_shared", PlistValue(PlistValue::Array(uses, PlistValue(PlistValue::Array{PlistValue(true)})))},
         {"ab_rest", PlistValue(PlistValue::Array(rest, PlistValue(true)))}}));
    BinaryPlistWriter w;
    std::vector<std::pair<Ref, Ref>> refs;
    refs.emplace_back(w.ascii("aa_shared"), w.arrayOfOne(w.array({w.boolean(true)}), uses));
    refs.emplace_back(w.ascii("ab_rest"), w.arrayOfOne(w.boolean(true), rest));
    for (const auto& [key, value] : kGame) {
        refs.emplace_back(w.ascii(key), binaryObject(value, w));
    }
    state.bytes = w.finish(w.dictionary(refs), 4, 4);
    return state;
}

// One key `times` times (each use counts its two values), an array of one, then the game.
State repeated(uint64_t times, bool binary) {
    Entries entries(times, {"aa_dup", PlistValue(true)});
    entries.emplace_back("ab_one", PlistValue(PlistValue::Array{PlistValue(true)}));
    return asFile(withGame(entries), binary);
}

// 124,996 small entries ahead of the game's, to exactly the limit of values: the first an
// array of one (3 values), the others a boolean (2). Each is smaller than any of the game's
// but that first one, so a save that makes room before the game reads its state leaves out
// the game's entries first, the last in byte order.
State brim(bool binary) {
    Entries entries{{"a000000", PlistValue(PlistValue::Array{PlistValue(true)})}};
    for (int i = 1; i <= 124'995; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "a%06d", i);
        entries.emplace_back(key, PlistValue(true));
    }
    return asFile(withGame(std::move(entries)), binary);
}

// What befalls the save around the first session beyond its load, its set and its save: the
// file removed or replaced by another writer before the save that makes room; a launch
// before it that kept its copy and died before its write; sessions after it that each add
// more than the 1% the first left free.
enum class Then { Nothing, FileRemoved, FileReplaced, WriteDiedOnce, Grows };

struct LimitCase {
    const char* name;
    std::function<State()> make;
    Then then = Then::Nothing;
};

// A save in a folder of its own, and the copies kept beside it.
class SaveFolder {
protected:
    std::string file() const { return dir / "Defaults.plist"; }

    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // A write's temporary file is none: the next load removes what a crash left.
            if (name.rfind("Defaults.plist.", 0) == 0 && name.find(".tmp.") == std::string::npos) {
                found.push_back(entry.path().string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The keys of `held` that neither the file nor any copy beside it holds with their
    // value: a copy holds them all when it is the file as it was (`bytes`), or each one
    // it holds itself (what can be read of a damaged one).
    std::vector<std::string> lostEntries(const PlistValue::Dictionary& held, const std::string& bytes) const {
        PlistValue written;
        Plist::readFile(file(), &written);
        std::vector<PlistValue::Dictionary> kept{written.asDictionary() ? *written.asDictionary()
                                                                        : PlistValue::Dictionary{}};
        for (const std::string& copy : copies()) {
            const std::string text = hosttest::readText(copy);
            PlistValue value;
            if (text == bytes) {
                return {};
            }
            Plist::Salvage salvage;
            Plist::parse(text, &value, nullptr, &salvage);
            if (value.asDictionary() != nullptr) {
                kept.push_back(std::move(*value.asDictionary()));
            }
        }
        std::vector<std::string> lost;
        for (const auto& [key, value] : held) {
            if (std::none_of(kept.begin(), kept.end(), [&key = key, &value = value](const PlistValue::Dictionary& in) {
                    const auto found = in.find(key);
                    return found != in.end() && found->second == value;
                })) {
                lost.push_back(key);
            }
        }
        return lost;
    }

    hosttest::ScratchDirectory dir;
};

// The files a log names as holding the entries left out for room; an empty name when a
// line names none.
std::vector<std::string> holdersNamed(const std::string& log) {
    static const std::regex line("to make room for this session's values \\(.*\\); the files? holding (it|them) "
                                 "(is|are) ([^\\n]*)");
    std::vector<std::string> named;
    for (std::sregex_iterator at(log.begin(), log.end(), line), end; at != end; ++at) {
        const std::string files = (*at)[3].str();
        if (files.empty()) {
            named.emplace_back();
        }
        static const std::regex between(", | and ");
        for (std::sregex_token_iterator name(files.begin(), files.end(), between, -1), last; name != last; ++name) {
            named.push_back(*name);
        }
    }
    return named;
}

// Every file the log names as holding entries left out stands beside the save.
void expectHoldersKept(const std::string& log, const std::vector<std::string>& copies) {
    for (const std::string& holder : holdersNamed(log)) {
        EXPECT_TRUE(std::find(copies.begin(), copies.end(), holder) != copies.end())
            << "the log names \"" << holder << "\" as holding what is left out\n"
            << log.substr(0, 4000);
    }
}

class DefaultsAtTheLimitsTest : public testing::TestWithParam<LimitCase>, protected SaveFolder {
protected:
    void TearDown() override { host::setAtomicWriteHookForTesting({}); }
};

// Read, set one new key, save, read what the load read (as the program does after its first
// save) and save again, read the file again: the new key is there, the file reads back
// whole, every entry the load read and the session read is in it, and every entry of the
// original either reads back or stands in a copy kept beside it (while the file stays
// where it is, the one copy, of the original as it was); the log names the copy holding
// what was left out. Later sessions keep the copies few.
TEST_P(DefaultsAtTheLimitsTest, TheSessionIsSavedAndNothingTheFileHeldIsLost) {
    const LimitCase& c = GetParam();
    const State state = c.make();
    hosttest::writeText(file(), state.bytes);
    // Each session a minute after the one before, each copy with a time of its own.
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    std::string log;
    if (c.then == Then::WriteDiedOnce) {
        testing::internal::CaptureStdout();
        const int status = hosttest::exitStatusInChild(
            [&] {
                Defaults defaults(file());
                defaults.setBool("new_key", true);
                host::setAtomicWriteHookForTesting([](host::AtomicWriteStage) {
                    std::fflush(stdout);
                    _exit(0);
                });
                defaults.synchronize();
                return 1;
            },
            std::chrono::seconds(600));
        log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << log.substr(0, 4000);
        ASSERT_TRUE(hosttest::readText(file()) == state.bytes);
        ASSERT_FALSE(copies().empty()) << "the launch that died kept no copy";
        clock.clock().advance(std::chrono::minutes(1));
    }

    testing::internal::CaptureStdout();
    std::unique_ptr<Defaults> defaults;
    if (kumo::test::heapCountedExactly()) {
        const auto held = kumo::test::heapPeakOf([&] {
            defaults = std::make_unique<Defaults>(file());
            return true;
        });
        ASSERT_TRUE(held.has_value());
        EXPECT_LE(*held, kumo::test::kMostHeldByARead + state.bytes.size())
            << "the read held " << (*held >> 20) << " MiB besides the file's " << (state.bytes.size() >> 20)
            << " MiB";
    } else {
        defaults = std::make_unique<Defaults>(file());
    }
    // What the launch that died left beside the file, its leftover temporary gone now.
    const std::vector<std::string> keptBefore = copies();
    const PlistValue::Dictionary loaded = defaults->dictionaryRepresentation();
    if (c.then == Then::FileRemoved) {
        std::filesystem::remove(file());
    } else if (c.then == Then::FileReplaced) {
        hosttest::writeText(file(), xmlFile({{"other_writer", PlistValue(1)}}));
    }
    defaults->setBool("new_key", true);
    bool saved = defaults->synchronize();
    for (const auto& [key, value] : kGame) {
        if (loaded.count(key) != 0) {
            EXPECT_EQ(defaults->objectForKey(key), loaded.at(key)) << key << " reads back after the save";
        }
    }
    saved = defaults->synchronize() && saved;
    log += testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << defaults->lastError() << "\n" << log.substr(0, 4000);
    defaults.reset();

    PlistValue written;
    Plist::Salvage salvage;
    std::string error;
    ASSERT_TRUE(Plist::readFile(file(), &written, &error, &salvage)) << error;
    EXPECT_EQ(salvage.droppedCount, 0u) << "what is written reads back whole";
    const PlistValue::Dictionary& after = *written.asDictionary();
    EXPECT_EQ(after.at("new_key"), PlistValue(true));
    for (const auto& [key, value] : kGame) {
        if (loaded.count(key) != 0) {
            EXPECT_EQ(after.count(key), 1u) << key << " was read in the session and is not saved";
        }
    }
    const std::vector<std::string> lost = lostEntries(state.held, state.bytes);
    EXPECT_TRUE(lost.empty()) << lost.size() << " entries of the file are gone and no copy holds them, such as \""
                              << lost.front() << "\"\n"
                              << log.substr(0, 4000);
    std::vector<std::string> kept = copies();
    expectHoldersKept(log, kept);
    if (c.then == Then::WriteDiedOnce) {
        EXPECT_EQ(kept, keptBefore) << "the same bytes are kept twice\n" << log.substr(0, 4000);
        EXPECT_NE(log.find(" kept already as " + keptBefore.front()), std::string::npos) << log.substr(0, 4000);
    }
    if (c.then != Then::FileRemoved && c.then != Then::FileReplaced) {
        ASSERT_LE(kept.size(), 1u);
        if (!kept.empty()) {
            EXPECT_TRUE(hosttest::readText(kept[0]) == state.bytes) << "the copy is not the file as it was";
        }
    }

    // Later sessions each set keys of their own, and save them all.
    const auto session = [&](const std::string& prefix, int keys) {
        clock.clock().advance(std::chrono::minutes(1));
        testing::internal::CaptureStdout();
        {
            Defaults next(file());
            for (int i = 0; i < keys; ++i) {
                next.setBool(prefix + std::to_string(i), true);
            }
            EXPECT_TRUE(next.synchronize()) << next.lastError();
        }
        const std::string said = testing::internal::GetCapturedStdout();
        Defaults saved(file());
        for (int i = 0; i < keys; ++i) {
            EXPECT_TRUE(saved.boolForKey(prefix + std::to_string(i))) << prefix << i << " is not saved";
        }
        expectHoldersKept(said, copies());
        return said;
    };
    if (c.then == Then::Grows) {
        // Each adds 2,600 values to a state at 99% of the limit: each makes room, keeping a
        // copy of the file it read, and past three the oldest copy goes, what only it held
        // taken over by the new one: no entry any session held is lost.
        PlistValue::Dictionary everHeld = state.held;
        everHeld.emplace("new_key", PlistValue(true));
        for (int number = 2; number <= 6; ++number) {
            SCOPED_TRACE("session " + std::to_string(number));
            const std::string prefix = "grown_" + std::to_string(number) + "_";
            log = session(prefix, 1'300);
            for (int i = 0; i < 1'300; ++i) {
                everHeld.emplace(prefix + std::to_string(i), PlistValue(true));
            }
            const std::vector<std::string> now = copies();
            ASSERT_EQ(now.size(), std::min<size_t>(kept.size() + 1, Defaults::kCopiesKept)) << log.substr(0, 4000);
            if (kept.size() == Defaults::kCopiesKept) {
                EXPECT_EQ(kumo::test::occurrences(log, "host: defaults remove the oldest full copy beside the saved "
                                                       "state, " + kept.front() + ": 3 of each kind are kept"),
                          1u)
                    << log.substr(0, 4000);
                EXPECT_NE(log.find("host: defaults keep the entries left out for room, with "), std::string::npos)
                    << log.substr(0, 4000);
                EXPECT_NE(log.find(" entries taken over from " + kept.front() + ", as " + now.back()),
                          std::string::npos)
                    << log.substr(0, 4000);
                EXPECT_TRUE(std::equal(kept.begin() + 1, kept.end(), now.begin())) << "not the oldest removed";
            }
            kept = now;
        }
        // An entry once in no file is in none for good: one look at the end finds them all.
        const std::vector<std::string> gone = lostEntries(everHeld, "");
        EXPECT_TRUE(gone.empty()) << gone.size() << " entries are in no file, such as " << gone.front();
        return;
    }
    // One that has to leave out an entry for room keeps one copy more, leaving room for
    // those after it, which keep none.
    log = session("second_key", 1);
    EXPECT_LE(copies().size(), kept.size() + 1) << log.substr(0, 4000);
    kept = copies();
    log = session("third_key", 1);
    EXPECT_EQ(copies(), kept) << log.substr(0, 4000);
    Defaults last(file());
    EXPECT_TRUE(last.boolForKey("new_key"));
    EXPECT_TRUE(last.boolForKey("second_key0"));
}

constexpr uint64_t kValues = PlistLimits::kMaxValues;
constexpr uint64_t kText = PlistLimits::kMaxTextBytes;
constexpr int kDepth = PlistLimits::kMaxDepth;
constexpr size_t kFile = PlistLimits::kMaxFileSize;

INSTANTIATE_TEST_SUITE_P(
    States, DefaultsAtTheLimitsTest,
    testing::Values(LimitCase{"ValuesAtTheLimitXml", [] { return values(kValues, false); }},
                    LimitCase{"ValuesAtTheLimitBinary", [] { return values(kValues, true); }},
                    LimitCase{"ValuesOnePastXml", [] { return values(kValues + 1, false); }},
                    LimitCase{"ValuesOnePastBinary", [] { return values(kValues + 1, true); }},
                    LimitCase{"TextAtTheLimitXml", [] { return text(kText, false); }},
                    LimitCase{"TextAtTheLimitBinary", [] { return text(kText, true); }},
                    LimitCase{"TextOnePastXml", [] { return text(kText + 1, false); }},
                    LimitCase{"TextOnePastBinary", [] { return text(kText + 1, true); }},
                    LimitCase{"DepthAtTheLimitXml", [] { return depth(kDepth - 1, false); }},
                    LimitCase{"DepthAtTheLimitBinary", [] { return depth(kDepth - 1, true); }},
                    LimitCase{"DepthOnePastXml", [] { return depth(kDepth, false); }},
                    LimitCase{"DepthOnePastBinary", [] { return depth(kDepth, true); }},
                    LimitCase{"FileSizeAtTheCapXml", [] { return size(kFile, false); }},
                    LimitCase{"FileSizeAtTheCapBinary", [] { return size(kFile, true); }},
                    LimitCase{"FileSizeOnePastXml", [] { return size(kFile + 1, false); }},
                    LimitCase{"FileSizeOnePastBinary", [] { return size(kFile + 1, true); }},
                    // 11 + 2 x 124,994 + 1 values: exactly the limit, every use counted.
                    LimitCase{"SharedAtTheLimit", [] { return shared(124'994, 1); }},
                    LimitCase{"SharedOnePast", [] { return shared(124'994, 2); }},
                    // 1 + 2 x 124,995 + 3 + 6 values: exactly the limit, every repeat counted.
                    LimitCase{"RepeatedKeysAtTheLimitXml", [] { return repeated(124'995, false); }},
                    LimitCase{"RepeatedKeysAtTheLimitBinary", [] { return repeated(124'995, true); }},
                    LimitCase{"RepeatedKeysOnePastXml", [] { return repeated(124'996, false); }},
                    LimitCase{"RepeatedKeysOnePastBinary", [] { return repeated(124'996, true); }},
                    LimitCase{"SmallEntriesBeforeTheGameXml", [] { return brim(false); }},
                    LimitCase{"SmallEntriesBeforeTheGameBinary", [] { return brim(true); }},
                    LimitCase{"FileRemovedBeforeTheSave", [] { return brim(false); }, Then::FileRemoved},
                    LimitCase{"FileReplacedBeforeTheSave", [] { return brim(false); }, Then::FileReplaced},
                    LimitCase{"WriteDiedOnceAfterItsCopy", [] { return brim(false); }, Then::WriteDiedOnce},
                    LimitCase{"DamagedWriteDiedOnceAfterItsCopy", [] { return values(kValues + 1, false); },
                              Then::WriteDiedOnce},
                    LimitCase{"GrowsPastTheBrimAtEveryLaunch", [] { return brim(false); }, Then::Grows}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

class DefaultsLaunchesTest : public testing::Test, protected SaveFolder {
protected:

    // A launch that reads `reads`, sets what the game sets in its first seconds, saves and
    // ends; its log.
    std::string launch(int number, const std::vector<std::string>& reads = {}) {
        testing::internal::CaptureStdout();
        {
            Defaults defaults(file());
            for (const std::string& key : reads) {
                EXPECT_TRUE(defaults.objectForKey(key).has_value()) << key;
            }
            for (int i = 0; i < 28; ++i) {
                defaults.setInteger("game_key_" + std::to_string(i), number);
            }
            EXPECT_TRUE(defaults.synchronize()) << defaults.lastError();
        }
        return testing::internal::GetCapturedStdout();
    }
};

// 125,000 small entries ahead of the game's in a 2.5 MB file: the read keeps them to the
// brim and leaves out the game's entries, which stay in the one copy kept of the file. Every
// launch saves the keys it sets, leaving out entries read from the file to make room (what
// it has not read first, then the largest, then the last in byte order), and says once what
// it left out; the launches after the first keep no copy more, as the first left room.
TEST_F(DefaultsLaunchesTest, AStateReadToTheBrimSavesEverySessionAndIsKeptOnce) {
    BinaryPlistWriter w;
    std::vector<std::pair<Ref, Ref>> refs;
    const Ref yes = w.boolean(true);
    for (int i = 0; i < 125'000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "aa%07d", i);
        refs.emplace_back(w.ascii(key), yes);
    }
    refs.emplace_back(w.ascii("zz_game"), w.integer(12));
    const std::string bytes = w.finish(w.dictionary(refs));
    hosttest::writeText(file(), bytes);

    const std::string first = launch(1, {"aa0124998", "aa0124997"});
    EXPECT_NE(first.find("host: defaults leave out an entry they cannot read: key \"aa0124999\": more than the "
                         "250000 values a read keeps"),
              std::string::npos)
        << first.substr(0, 3000);
    EXPECT_EQ(kumo::test::occurrences(first, "host: defaults leave out 1278 entries read from the file to make room"),
              1u)
        << first.substr(0, 3000);
    EXPECT_NE(first.find("(\"aa0124996\", \"aa0124995\","), std::string::npos) << first.substr(0, 3000);
    for (int number = 2; number <= 3; ++number) {
        const std::string log = launch(number);
        EXPECT_EQ(log.find("leave out"), std::string::npos) << log.substr(0, 3000);
    }
    const std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].find("Defaults.plist.damaged-"), std::string::npos) << kept[0];
    EXPECT_TRUE(hosttest::readText(kept[0]) == bytes);
    Defaults last(file());
    EXPECT_EQ(last.integerForKey("game_key_27"), 3);
    EXPECT_TRUE(last.boolForKey("aa0000000"));
    EXPECT_TRUE(last.boolForKey("aa0124998")) << "an entry in use stays";
    EXPECT_FALSE(last.objectForKey("aa0124996").has_value());
    EXPECT_EQ(last.dictionaryRepresentation().size(), 124'999u - 1278u + 28u);
}

// Another writer's file of the same size and the same modification time as the one the
// load read, holding other entries, is not that file: what its bytes hash to tells. The
// entries the save leaves out for room are kept in a file of their own, with the values the
// session holds, and no copy of the other file counts as holding them: whether the save
// copies the file itself, or finds a copy of those bytes beside it already.
TEST_F(DefaultsLaunchesTest, AFileReplacedWithTheSameSizeAndTimeIsNotTheFileRead) {
    const PlistValue big(std::string(5u << 20, 'x'));
    for (const bool copiedBefore : {false, true}) {
        SCOPED_TRACE(copiedBefore ? "a copy of the other file beside it already" : "nothing beside it");
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        {
            // 20 MiB of text and a few bytes, within the 24 MiB a read keeps.
            Defaults defaults(file());
            for (const char* key : {"big_a", "big_b", "big_c", "big_d"}) {
                defaults.setObject(key, big);
            }
            ASSERT_TRUE(defaults.synchronize());
        }
        struct stat read {};
        ASSERT_EQ(stat(file().c_str(), &read), 0);
        testing::internal::CaptureStdout();
        Defaults defaults(file());

        // The same bytes but one, in the text of an entry the save leaves out.
        std::string other = hosttest::readText(file());
        other[other.rfind('x')] = 'z';
        hosttest::writeText(file(), other);
        const timespec times[2] = {read.st_atim, read.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
        struct stat now {};
        ASSERT_EQ(stat(file().c_str(), &now), 0);
        ASSERT_EQ(now.st_size, read.st_size);
        ASSERT_EQ(now.st_mtim.tv_nsec, read.st_mtim.tv_nsec);
        const std::string copyOfOther = dir / "Defaults.plist.damaged-20240101T000000Z";
        if (copiedBefore) {
            hosttest::writeText(copyOfOther, other);
        }

        // 9 MiB more: the two last of the largest go.
        defaults.setString("session", std::string(9u << 20, 'y'));
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("the file with the entries left out for room"), std::string::npos) << log;
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults keep the entries left out for room as "), 1u) << log;
        std::vector<std::string> kept = copies();
        kept.erase(std::remove(kept.begin(), kept.end(), copyOfOther), kept.end());
        ASSERT_EQ(kept.size(), 1u) << log;
        EXPECT_EQ(holdersNamed(log), kept) << log;
        PlistValue alone;
        ASSERT_TRUE(Plist::readFile(kept[0], &alone));
        EXPECT_EQ(alone, PlistValue(PlistValue::Dictionary{{"big_c", big}, {"big_d", big}}));
        EXPECT_EQ(std::filesystem::exists(copyOfOther), copiedBefore);
    }
}

// A state the session fills past what a read keeps keeps every key the session set, however
// small, and leaves out what came from the file; a value that would make the session's own
// values alone too many is refused when it is set, and the file stays.
TEST_F(DefaultsLaunchesTest, TheSessionsValuesAreNeverLeftOut) {
    {
        Defaults defaults(file());
        defaults.setObject("big_from_file", PlistValue(PlistValue::Array(200'000, PlistValue(1))));
        defaults.setObject("small_from_file", PlistValue(1));
        ASSERT_TRUE(defaults.synchronize());
    }
    const std::string before = hosttest::readText(file());
    Defaults defaults(file());
    defaults.setObject("big_from_session", PlistValue(PlistValue::Array(60'000, PlistValue(2))));
    defaults.setObject("small_from_session", PlistValue(2));
    testing::internal::CaptureStdout();
    const bool saved = defaults.synchronize();
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << defaults.lastError();
    EXPECT_NE(log.find("host: defaults leave out 1 entry read from the file to make room for this session's "
                       "values (\"big_from_file\"); the file holding it is " +
                       file() + ".full-"),
              std::string::npos)
        << log;
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_TRUE(hosttest::readText(copies()[0]) == before);
    EXPECT_TRUE(defaults.holdsValueFromFile("big_from_file")) << "left out of the file, not of the session";
    {
        Defaults next(file());
        EXPECT_FALSE(next.objectForKey("big_from_file").has_value());
        EXPECT_EQ(next.integerForKey("small_from_file"), 1);
        EXPECT_EQ(next.objectForKey("big_from_session")->asArray()->size(), 60'000u);
        EXPECT_EQ(next.integerForKey("small_from_session"), 2);
    }

    // Too many of the session's own: refused when set, nothing taken out, and the file stays.
    const std::string onDisk = hosttest::readText(file());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(defaults.setObject("bigger_from_session", PlistValue(PlistValue::Array(200'000, PlistValue(3)))));
    EXPECT_TRUE(defaults.synchronize());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("host: defaults refuse the value set for \"bigger_from_session\" (the values set since the "
                       "load would hold more than the 250000 values a read keeps)"),
              std::string::npos)
        << log;
    EXPECT_FALSE(defaults.objectForKey("bigger_from_session").has_value());
    EXPECT_TRUE(hosttest::readText(file()) == onDisk);
    EXPECT_EQ(defaults.integerForKey("small_from_file"), 1);
    EXPECT_EQ(copies().size(), 1u);
}

// An entry a save leaves out for room is the session's still: it reads back as if it were
// there without coming back, comes back once read and is saved again, the next save making
// room from what nothing touched; set, it is saved; removed, it is gone. Every entry left
// out stands in a copy that the log names: the file as the load read it, or, when that file
// was removed before the first save, copies of the entries themselves, each later one
// holding what the earlier ones do not.
TEST_F(DefaultsLaunchesTest, AnEntryLeftOutForRoomStaysTheSessions) {
    const PlistValue big(std::string(5u << 20, 'x'));
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the file removed before the first save" : "the file as it was read");
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        {
            // 20 MiB of text and a few bytes, within the 24 MiB a read keeps.
            Defaults defaults(file());
            for (const char* key : {"big_a", "big_b", "big_c", "big_d"}) {
                defaults.setObject(key, big);
            }
            defaults.setInteger("small", 1);
            ASSERT_TRUE(defaults.synchronize());
        }
        const std::string before = hosttest::readText(file());
        const PlistValue::Dictionary held = Defaults(file()).dictionaryRepresentation();
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        if (removed) {
            std::filesystem::remove(file());
        }
        // 9 MiB more: the two last of the largest go.
        defaults.setString("session", std::string(9u << 20, 'y'));
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults leave out 2 entries read from the file to make room "
                                               "for this session's values (\"big_d\", \"big_c\")"),
                  1u)
            << log;
        EXPECT_FALSE(Defaults(file()).objectForKey("big_d").has_value());

        // Shown as it is, not brought back: nothing is written.
        EXPECT_TRUE(defaults.holdsValueFromFile("big_d"));
        EXPECT_EQ(defaults.dictionaryRepresentation().at("big_d"), big);
        const std::string saved = hosttest::readText(file());
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_TRUE(hosttest::readText(file()) == saved) << "written again with nothing changed";

        // Read, it is back, and the next save leaves out what nothing has touched.
        testing::internal::CaptureStdout();
        EXPECT_EQ(defaults.objectForKey("big_d"), big);
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        std::string next = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kumo::test::occurrences(next, "host: defaults leave out 1 entry read from the file to make room "
                                                "for this session's values (\"big_b\")"),
                  1u)
            << next;
        log += next;
        {
            Defaults again(file());
            EXPECT_EQ(again.objectForKey("big_d"), big);
            EXPECT_FALSE(again.objectForKey("big_b").has_value());
        }

        // Set, one is saved; removed, the other is gone.
        EXPECT_TRUE(defaults.setInteger("big_c", 7));
        defaults.removeObjectForKey("big_b");
        EXPECT_FALSE(defaults.objectForKey("big_b").has_value());
        EXPECT_FALSE(defaults.holdsValueFromFile("big_b"));
        EXPECT_EQ(defaults.dictionaryRepresentation().count("big_b"), 0u);
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        {
            Defaults again(file());
            EXPECT_EQ(again.integerForKey("big_c"), 7);
            EXPECT_FALSE(again.objectForKey("big_b").has_value());
            EXPECT_EQ(again.objectForKey("big_a"), big);
            EXPECT_EQ(again.stringForKey("session")->size(), 9u << 20);
        }

        // Nothing the file held is lost, and the log names where each entry left out stands.
        const std::vector<std::string> lost = lostEntries(held, before);
        EXPECT_TRUE(lost.empty()) << lost.size() << " entries are in no copy, such as " << lost.front();
        const std::vector<std::string> kept = copies();
        expectHoldersKept(log, kept);
        if (removed) {
            // big_d and big_c alone; then big_b alone.
            ASSERT_EQ(kept.size(), 2u) << log;
            EXPECT_EQ(holdersNamed(log), (std::vector<std::string>{kept[0], kept[1]})) << log;
            for (const std::string& copy : kept) {
                EXPECT_FALSE(hosttest::readText(copy) == before);
            }
        } else {
            ASSERT_EQ(kept.size(), 1u) << log;
            EXPECT_TRUE(hosttest::readText(kept[0]) == before);
            EXPECT_EQ(holdersNamed(log), (std::vector<std::string>{kept[0], kept[0]})) << log;
        }
    }
}

// Keys a program marks in use before its first save are kept as read ones are: the room comes
// from entries nothing uses, though the keys sort last and no screen has read them yet; and
// marked once left out, they are back in the state and saved again.
TEST_F(DefaultsLaunchesTest, KeysMarkedInUseStayInTheSave) {
    const State state = brim(false);
    const auto isGame = [](std::string_view key) {
        return std::any_of(kGame.begin(), kGame.end(), [key](const auto& entry) { return entry.first == key; });
    };
    const auto setSessionKeys = [](Defaults* defaults) {
        for (int i = 0; i < 28; ++i) {
            defaults->setInteger("game_key_" + std::to_string(i), i);
        }
    };
    const auto expectGameSaved = [this] {
        Defaults saved(file());
        for (const auto& [key, value] : kGame) {
            EXPECT_EQ(saved.objectForKey(key), value) << key << " is not in the save";
        }
        EXPECT_EQ(saved.integerForKey("game_key_27"), 27);
    };
    for (const bool markedFirst : {true, false}) {
        SCOPED_TRACE(markedFirst ? "marked before the first save" : "marked once left out");
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        hosttest::writeText(file(), state.bytes);
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        if (markedFirst) {
            EXPECT_EQ(defaults.markInUse(isGame), kGame.size());
        }
        setSessionKeys(&defaults);
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        if (!markedFirst) {
            // Smaller than the game's, the entries ahead of it stay, and the game's go.
            EXPECT_FALSE(Defaults(file()).objectForKey("tutorial_end").has_value());
            EXPECT_EQ(defaults.markInUse(isGame), kGame.size());
            ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        expectGameSaved();
        if (markedFirst) {
            EXPECT_EQ(log.find("\"tutorial_end\""), std::string::npos) << "left out\n" << log.substr(0, 3000);
        }
        EXPECT_TRUE(lostEntries(state.held, state.bytes).empty());
    }
}

// One more copy removes the oldest full copy past three; before it goes, the new copy takes
// over what only it held: the entries no state of the session holds. A copy whose entries
// do not fit beside the new copy's stays past the count, and the log says why.
struct TakeOverCase {
    const char* name;
    std::string oldest;     // the oldest copy's bytes
    bool goes;              // it is removed
    bool takenOver;         // its entry "only_old" stands in the new copy
    const char* logged;     // a line of the log
};

void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.name; }

class DefaultsTakeOverTest : public testing::TestWithParam<TakeOverCase>, protected SaveFolder {};

TEST_P(DefaultsTakeOverTest, TheOldestCopyGoesOnlyOnceWhatOnlyItHeldIsKept) {
    const TakeOverCase& c = GetParam();
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);  // 20240510T113015Z
    // 20 MiB read, 5 MiB set: the file's entry is left out, and a copy more is kept.
    const std::string bytes = xmlFile({{"big", PlistValue(std::string(20u << 20, 'x'))}, {"small", PlistValue(1)}});
    hosttest::writeText(file(), bytes);
    const std::string oldest = file() + ".full-20240101T000000Z";
    const std::vector<std::string> others{file() + ".full-20240102T000000Z", file() + ".full-20240103T000000Z"};
    hosttest::writeText(oldest, c.oldest);
    for (const std::string& other : others) {
        hosttest::writeText(other, xmlFile({{"other", PlistValue(other)}}));
    }
    testing::internal::CaptureStdout();
    {
        Defaults defaults(file());
        EXPECT_TRUE(defaults.setString("mine", std::string(5u << 20, 'y')));
        EXPECT_TRUE(defaults.synchronize()) << defaults.lastError();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string newest = file() + ".full-20240510T113015Z";
    std::vector<std::string> expected = others;
    expected.push_back(newest);
    if (!c.goes) {
        expected.insert(expected.begin(), oldest);
    }
    EXPECT_EQ(copies(), expected) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    PlistValue kept;
    ASSERT_TRUE(Plist::readFile(newest, &kept));
    const PlistValue::Dictionary& held = *kept.asDictionary();
    EXPECT_EQ(held.count("big"), 1u) << "the entry left out is in the new copy";
    EXPECT_EQ(held.count("only_old"), c.takenOver ? 1u : 0u);
    if (c.takenOver) {
        EXPECT_EQ(held.at("only_old"), PlistValue("kept"));
        EXPECT_EQ(held.count("small"), 0u) << "what the save holds is not taken over";
    } else {
        EXPECT_TRUE(hosttest::readText(newest) == bytes) << "the file as read is the copy";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DefaultsTakeOverTest,
    testing::Values(
        TakeOverCase{"WhatOnlyItHeldIsTakenOver",
                     xmlFile({{"only_old", PlistValue("kept")}, {"small", PlistValue(0)}}), true, true,
                     "host: defaults keep the entries left out for room, with 1 entry taken over from "},
        TakeOverCase{"NothingOnlyItHeld", xmlFile({{"small", PlistValue(0)}, {"big", PlistValue("older")}}), true,
                     false, "host: defaults remove the oldest full copy beside the saved state, "},
        // Only what can be read of a damaged copy is there to take over.
        TakeOverCase{"Damaged", "an older state", true, false,
                     "host: defaults remove the oldest full copy beside the saved state, "},
        TakeOverCase{"PartlyDamaged",
                     "<plist><dict><key>only_old</key><string>kept</string><key>bad</key><integer>x</integer>"
                     "</dict></plist>",
                     true, true, " entry taken over from "},
        // 20 MiB left out and 5 MiB only the oldest held: more than a copy keeps.
        TakeOverCase{"NoRoomBesideWhatIsLeftOut",
                     xmlFile({{"only_old", PlistValue("kept")},
                              {"only_old_big", PlistValue(std::string(5u << 20, 'z'))}}),
                     false, false,
                     ".full-20240101T000000Z past the 3 copies of its kind: it holds more entries that no other file "
                     "holds than the newest copy has room for"},
        TakeOverCase{"SameKeyNewerInTheState", xmlFile({{"mine", PlistValue("older")}}), true, false,
                     "host: defaults remove the oldest full copy beside the saved state, "}),
    [](const testing::TestParamInfo<TakeOverCase>& info) { return std::string(info.param.name); });

// Sets 1,300 new keys `prefix0`…, more than the room a save at the brim leaves, and notes
// them among those some file must hold.
void setNewKeys(Defaults* defaults, const std::string& prefix, PlistValue::Dictionary* everHeld) {
    for (int i = 0; i < 1'300; ++i) {
        const std::string key = prefix + std::to_string(i);
        defaults->setBool(key, true);
        everHeld->emplace(key, PlistValue(true));
    }
}

// With the file removed after the load, each save that makes room keeps the entries it
// leaves out in a copy of their own; the session relies on every one, so none goes, however
// many there are past three, and no entry is lost.
TEST_F(DefaultsLaunchesTest, CopiesTheSessionReliesOnStayPastTheCount) {
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    const State state = brim(false);
    hosttest::writeText(file(), state.bytes);
    PlistValue::Dictionary everHeld = state.held;
    testing::internal::CaptureStdout();
    {
        Defaults defaults(file());
        std::filesystem::remove(file());
        for (int save = 1; save <= 4; ++save) {
            setNewKeys(&defaults, "save" + std::to_string(save) + "_", &everHeld);
            ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        }
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(kumo::test::occurrences(log, "to make room for this session's values"), 4u) << log.substr(0, 4000);
    EXPECT_EQ(log.find("remove the oldest"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(copies().size(), 4u);
    expectHoldersKept(log, copies());
    const std::vector<std::string> gone = lostEntries(everHeld, "");
    EXPECT_TRUE(gone.empty()) << gone.size() << " entries are in no file, such as " << gone.front();
}

// A save read damaged, or in the binary form, is kept as it stood, with the entries left out
// for room; past three copies of its kind the oldest goes, but what only it held (no state
// of the session holds it) goes first into a full copy of its own, which takes over from the
// oldest full copy in its turn. Launches at the brim, each reading such a file, lose nothing.
TEST_F(DefaultsLaunchesTest, WhatOnlyTheOldestCopyOfAFileAsItStoodHeldIsKept) {
    for (const bool binary : {false, true}) {
        const std::string kind = binary ? "binary" : "damaged";
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        host::VirtualClockScope clock(1715340615LL * 1000000000LL);
        const State state = brim(false);
        hosttest::writeText(file(), state.bytes);
        PlistValue::Dictionary everHeld = state.held;
        std::vector<std::string> asItStood;
        // The full copies' own turn comes alike for either kind: once is enough.
        for (int launch = 1; launch <= (binary ? 4 : 7); ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            clock.clock().advance(std::chrono::minutes(1));
            std::string bytes = hosttest::readText(file());
            if (binary) {
                PlistValue read;
                ASSERT_TRUE(Plist::parse(bytes, &read));
                bytes = binaryFile(Entries(read.asDictionary()->begin(), read.asDictionary()->end()));
            } else {
                bytes.insert(bytes.find("<dict>") + 6, "x");  // typed by hand: one spot lost, no entry
            }
            hosttest::writeText(file(), bytes);
            testing::internal::CaptureStdout();
            {
                Defaults defaults(file());
                setNewKeys(&defaults, "launch" + std::to_string(launch) + "_", &everHeld);
                ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
            }
            const std::string log = testing::internal::GetCapturedStdout();
            const std::vector<std::string> now = copies();
            const auto ofKind = [&](const std::string& of) {
                return std::count_if(now.begin(), now.end(), [&](const std::string& copy) {
                    return copy.find("." + of + "-") != std::string::npos;
                });
            };
            const auto newest = std::find_if(now.rbegin(), now.rend(), [&](const std::string& copy) {
                return copy.find("." + kind + "-") != std::string::npos;
            });
            ASSERT_NE(newest, now.rend()) << log.substr(0, 4000);
            asItStood.push_back(*newest);
            EXPECT_EQ(ofKind(kind), std::min(launch, 3)) << log.substr(0, 4000);
            EXPECT_EQ(ofKind("full"), std::min(std::max(launch - 3, 0), 3)) << log.substr(0, 4000);
            if (launch > 3) {
                const std::string gone = asItStood[launch - 4];
                EXPECT_FALSE(std::filesystem::exists(gone)) << log.substr(0, 4000);
                EXPECT_NE(log.find(" entries taken over from " + gone), std::string::npos) << log.substr(0, 4000);
            }
            if (launch == 7) {
                // The first full copy goes in its turn, what only it held taken over.
                EXPECT_NE(log.find("host: defaults remove the oldest full copy beside the saved state, "),
                          std::string::npos)
                    << log.substr(0, 4000);
            }
        }
        const std::vector<std::string> lost = lostEntries(everHeld, "");
        EXPECT_TRUE(lost.empty()) << lost.size() << " entries are in no file, such as " << lost.front();
    }
}

// A save that makes room keeps the file it read unless a copy of any kind holds its bytes
// already; a copy more removes the oldest of its kind, by the time in the name and then the
// number after it (10 after 2), and nothing else: no copy of another kind, no folder, no
// name of another shape.
TEST_F(DefaultsLaunchesTest, ACopyIsMadeOnceAndTheOldestOfItsKindGoes) {
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);  // 20240510T113015Z
    // 20 MiB read, 5 MiB set: the file's entry is left out.
    const std::string bytes = xmlFile({{"big", PlistValue(std::string(20u << 20, 'x'))}});
    const auto session = [&] {
        hosttest::writeText(file(), bytes);
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        EXPECT_TRUE(defaults.setString("mine", std::string(5u << 20, 'y')));
        EXPECT_TRUE(defaults.synchronize()) << defaults.lastError();
        return testing::internal::GetCapturedStdout();
    };
    const std::string kept = file() + ".unreadable-20200101T000000Z-2";
    hosttest::writeText(kept, bytes);
    std::string log = session();
    EXPECT_NE(log.find("host: defaults find the file with the entries left out for room kept already as " + kept),
              std::string::npos)
        << log;
    EXPECT_EQ(copies(), std::vector<std::string>{kept});

    std::filesystem::remove(kept);
    const std::string stamp = file() + ".full-20240510T113014Z";
    const std::vector<std::string> old{file() + ".full-20240101T000000Z-3", stamp + "-2", stamp + "-10", stamp + "-3"};
    for (const std::string& copy : old) {
        hosttest::writeText(copy, "an older state");
    }
    const std::vector<std::string> others{file() + ".damaged-20200101T000000Z", file() + ".full-old"};
    for (const std::string& other : others) {
        hosttest::writeText(other, "not the same kind");
    }
    std::filesystem::create_directories(file() + ".full-20230101T000000Z");
    log = session();
    EXPECT_EQ(kumo::test::occurrences(log, "host: defaults remove the oldest full copies beside the saved state, " +
                                               old[0] + " and " + old[1] + ": 3 of each kind are kept"),
              1u)
        << log;
    std::vector<std::string> left{old[2], old[3], file() + ".full-20240510T113015Z", others[0], others[1],
                                  file() + ".full-20230101T000000Z"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(copies(), left);
    EXPECT_TRUE(hosttest::readText(file() + ".full-20240510T113015Z") == bytes);
}

// A file kept aside is kept before the first write that replaces it, not at the load: a
// launch that writes nothing keeps nothing, and a binary save the store writes in the
// binary form again (its XML would be larger than a read takes) is not kept at all.
TEST_F(DefaultsLaunchesTest, AFileIsKeptAsideOnlyBeforeAWriteReplacesIt) {
    // 14 MiB of '&' is 70 MiB of XML.
    {
        BinaryPlistWriter w;
        hosttest::writeText(file(), w.finish(w.dictionary({{w.ascii("name"), w.ascii(std::string(14u << 20, '&'))}})));
    }
    for (int number = 1; number <= 3; ++number) {
        const std::string log = launch(number);
        EXPECT_EQ(log.find("keep"), std::string::npos) << log;
    }
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(Plist::isBinary(hosttest::readText(file()).substr(0, 8)));
    EXPECT_EQ(Defaults(file()).stringForKey("name")->size(), 14u << 20);

    // A file read with an entry left out, by launches that write nothing, then by one that does.
    const std::string damaged = "<plist><dict><key>a</key><integer>18446744073709551616</integer>"
                                "<key>b</key><integer>2</integer></dict></plist>";
    hosttest::writeText(file(), damaged);
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        EXPECT_EQ(defaults.integerForKey("b"), 2);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_TRUE(copies().empty());
    launch(4);
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(hosttest::readText(copies()[0]), damaged);
}

}  // namespace
