// Saved states at the limits of what a read keeps and just past them, in either form: the
// store reads each within the memory the README states, saves what the session adds to it,
// and loses nothing the file held: whatever does not read back stands in the one copy kept
// beside the save, whole.

#include "kumo/platform/host/Defaults.h"

#include "kumo/platform/host/Plist.h"
#include "kumo/platform/host/PlistLimits.h"
#include "PlistSamples.h"
#include "PlistValuePrinter.h"
#include "ScratchDirectory.h"
#include "support/BinaryPlistWriter.h"
#include "support/HeapPeak.h"
#include "support/Occurrences.h"
#include "support/ReadCost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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

struct LimitCase {
    const char* name;
    std::function<State()> make;
};

// A save in a folder of its own, and the copies kept beside it.
class SaveFolder {
protected:
    std::string file() const { return dir / "Defaults.plist"; }

    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().rfind("Defaults.plist.", 0) == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    hosttest::ScratchDirectory dir;
};

class DefaultsAtTheLimitsTest : public testing::TestWithParam<LimitCase>, protected SaveFolder {};

// Read, set one new key, save, read again: the new key is there, the file reads back
// whole, and every entry of the original either reads back or stands in the one copy kept
// of the original, whole.
TEST_P(DefaultsAtTheLimitsTest, TheSessionIsSavedAndNothingTheFileHeldIsLost) {
    const State state = GetParam().make();
    hosttest::writeText(file(), state.bytes);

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
    defaults->setBool("new_key", true);
    const bool saved = defaults->synchronize();
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << defaults->lastError() << "\n" << log.substr(0, 4000);
    defaults.reset();

    PlistValue written;
    Plist::Salvage salvage;
    std::string error;
    ASSERT_TRUE(Plist::readFile(file(), &written, &error, &salvage)) << error;
    EXPECT_EQ(salvage.droppedCount, 0u) << "what is written reads back whole";
    const PlistValue::Dictionary& after = *written.asDictionary();
    EXPECT_EQ(after.at("new_key"), PlistValue(true));
    bool everyEntryBack = true;
    for (const auto& [key, value] : state.held) {
        const auto found = after.find(key);
        everyEntryBack = everyEntryBack && found != after.end() && found->second == value;
    }
    std::vector<std::string> kept = copies();
    ASSERT_LE(kept.size(), 1u);
    if (!everyEntryBack) {
        ASSERT_EQ(kept.size(), 1u) << "entries of the file are gone and no copy holds them\n" << log.substr(0, 4000);
        EXPECT_TRUE(hosttest::readText(kept[0]) == state.bytes) << "the copy is not the file as it was";
    }

    // Later sessions each set a key of their own: one that has to leave out an entry for
    // room keeps one copy more, leaving room for those after it, which keep none.
    const auto session = [&](const std::string& key) {
        testing::internal::CaptureStdout();
        {
            Defaults next(file());
            next.setBool(key, true);
            EXPECT_TRUE(next.synchronize()) << next.lastError();
        }
        return testing::internal::GetCapturedStdout();
    };
    log = session("second_key");
    EXPECT_LE(copies().size(), kept.size() + 1) << log.substr(0, 4000);
    kept = copies();
    log = session("third_key");
    EXPECT_EQ(copies(), kept) << log.substr(0, 4000);
    Defaults last(file());
    EXPECT_TRUE(last.boolForKey("new_key"));
    EXPECT_TRUE(last.boolForKey("second_key"));
    EXPECT_TRUE(last.boolForKey("third_key"));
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
                    LimitCase{"RepeatedKeysOnePastBinary", [] { return repeated(124'996, true); }}),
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

// A state the session fills past what a read keeps keeps every key the session set, however
// small, and leaves out what came from the file; when the session's own values alone are
// too many, nothing is saved and the file stays.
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
    EXPECT_FALSE(defaults.objectForKey("big_from_file").has_value()) << "the session reads what is saved";
    {
        Defaults next(file());
        EXPECT_FALSE(next.objectForKey("big_from_file").has_value());
        EXPECT_EQ(next.integerForKey("small_from_file"), 1);
        EXPECT_EQ(next.objectForKey("big_from_session")->asArray()->size(), 60'000u);
        EXPECT_EQ(next.integerForKey("small_from_session"), 2);
    }

    // Too many of the session's own: not saved, nothing taken out, and the file stays.
    const std::string onDisk = hosttest::readText(file());
    defaults.setObject("bigger_from_session", PlistValue(PlistValue::Array(200'000, PlistValue(3))));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(defaults.synchronize());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(defaults.lastError().find("values a read keeps"), std::string::npos) << defaults.lastError();
    EXPECT_TRUE(hosttest::readText(file()) == onDisk);
    EXPECT_EQ(defaults.integerForKey("small_from_file"), 1);
    EXPECT_EQ(copies().size(), 1u);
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
