// A save that is refused memory at any of its allocations is a failed save like any other:
// it never aborts, the file stays as it was, the log says so once, nothing set or read is
// lost, and the first save once memory is there again writes it all. Each store is loaded
// afresh for each allocation refused, then saved with every allocation from that one on
// refused, twice, then saved with memory.

#include "refusal/RefusedMemory.h"

#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistLimits.h"
#include "platform/host/store/PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/BinaryPlistWriter.h"
#include "support/Occurrences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using host::Defaults;
using host::Plist;
using host::PlistValue;
using kumo::test::RefusedMemory;

constexpr const char* kOutOfMemoryLine = "host: defaults not saved: out of memory";
// An allocation as large as a block of a file or larger: each is refused where the others are sampled.
constexpr size_t kLarge = 64u << 10;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
const std::string kGameXml =
    "\t<key>class01_count</key>\n\t<integer>10</integer>\n\t<key>current_count</key>\n\t<string>1000</string>\n"
    "\t<key>tutorial_end</key>\n\t<true/>\n";
const std::string kTail = "</dict>\n</plist>\n";
const PlistValue::Dictionary kGame{{"class01_count", PlistValue(10)},
                                   {"current_count", PlistValue("1000")},
                                   {"tutorial_end", PlistValue(true)}};

// A copy a save may keep beside the file: its bytes, and what it holds.
struct Copy {
    std::string bytes;
    PlistValue::Dictionary holds;
};

struct Store {
    const char* name;
    std::function<std::string()> bytes;
    // What the load reads.
    std::function<PlistValue::Dictionary()> read;
    // The copies a save keeps beside the file, whole (at least one of them once it is saved).
    std::function<std::vector<Copy>(const std::string& bytes)> copies;
    // Another writer's file put in the save's place after the load; none when empty.
    std::string replacement;
    // Every how many allocations of the save one is refused: each, or fewer where each
    // point loads and saves tens of megabytes.
    uint64_t every;
};

void PrintTo(const Store& store, std::ostream* out) { *out << store.name; }

// What the session sets: a flag, a count and a text that takes a store at the brim past it.
const std::vector<std::pair<std::string, PlistValue>>& sessionSets() {
    static const std::vector<std::pair<std::string, PlistValue>> sets{
        {"did_finish_launching", PlistValue(true)},
        {"current_count", PlistValue("1001")},
        {"new_key", PlistValue(std::string(64, 'n'))}};
    return sets;
}

class SaveRefusalTest : public testing::TestWithParam<Store> {
protected:
    std::string file() const { return dir / "Defaults.plist"; }

    // The files beside the save: copies, and any leftover of a write.
    std::vector<std::string> beside() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename() != "Defaults.plist") {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    // The copy of `copies` that the file at `path` is, byte for byte; null when it is none.
    static const Copy* copyAt(const std::string& path, const std::vector<Copy>& copies) {
        for (const Copy& copy : copies) {
            if (holds(path, copy.bytes)) {
                return &copy;
            }
        }
        return nullptr;
    }

    // Whether the file at `path` holds exactly `bytes`, read a piece at a time: some are tens
    // of megabytes.
    static bool holds(const std::string& path, const std::string& bytes) {
        std::error_code failed;
        if (std::filesystem::file_size(path, failed) != bytes.size() || failed) {
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<char> piece(1 << 16);
        for (size_t at = 0; at < bytes.size(); at += piece.size()) {
            const size_t length = std::min(piece.size(), bytes.size() - at);
            if (!in.read(piece.data(), static_cast<std::streamsize>(length)) ||
                std::memcmp(piece.data(), bytes.data() + at, length) != 0) {
                return false;
            }
        }
        return true;
    }

    // The store's file loaded afresh, with the session's values set.
    std::unique_ptr<Defaults> load(const Store& store, const std::string& bytes) {
        for (const std::string& path : beside()) {
            std::filesystem::remove(path);
        }
        hosttest::writeText(file(), bytes);
        auto defaults = std::make_unique<Defaults>(file());
        for (const auto& [key, value] : sessionSets()) {
            EXPECT_TRUE(defaults->setObject(key, value)) << key;
        }
        if (!store.replacement.empty()) {
            hosttest::writeText(file(), store.replacement);
        }
        return defaults;
    }

    hosttest::ScratchDirectory dir;
};

TEST_P(SaveRefusalTest, ASaveRefusedMemoryFailsAndTheNextOneSavesEverything) {
    const Store& store = GetParam();
    const std::string bytes = store.bytes();
    const std::string standing = store.replacement.empty() ? bytes : store.replacement;
    const std::vector<Copy> copies = store.copies(bytes);
    // What the session reads after the load and its sets, whatever befalls its saves.
    PlistValue::Dictionary reads = store.read();
    for (const auto& [key, value] : sessionSets()) {
        reads[key] = value;
    }

    // The allocations of a save with memory (the first in a folder lists it: a few more).
    std::vector<size_t> sizes;
    sizes.reserve(100'000);
    {
        auto defaults = load(store, bytes);
        testing::internal::CaptureStdout();
        bool saved = false;
        {
            const RefusedMemory counting(RefusedMemory::kNever, 0, &sizes);
            saved = defaults->synchronize();
        }
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(saved) << defaults->lastError();
        ASSERT_LT(sizes.size(), sizes.capacity());
    }
    // Each, or every so many and each large one (a block, a file's text) and the one after it.
    std::vector<uint64_t> points;
    for (uint64_t i = 0; i < sizes.size(); ++i) {
        if (i % store.every == 0 || sizes[i] >= kLarge || (i > 0 && sizes[i - 1] >= kLarge)) {
            points.push_back(i);
        }
    }
    uint64_t tried = 0;
    for (const uint64_t from : points) {
        SCOPED_TRACE("every allocation refused from the " + std::to_string(from) + "th of " +
                     std::to_string(sizes.size()) + " on");
        auto defaults = load(store, bytes);
        testing::internal::CaptureStdout();
        bool first = true;
        bool second = true;
        uint64_t refusals = 0;
        {
            const RefusedMemory refused(from);
            first = defaults->synchronize();
            second = defaults->synchronize();
            refusals = refused.refused();
        }
        std::string log = testing::internal::GetCapturedStdout();
        if (refusals == 0) {
            // Past the save's last allocation: it saved.
            EXPECT_TRUE(first) << defaults->lastError();
            break;
        }
        ++tried;
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(kumo::test::occurrences(log, kOutOfMemoryLine), 1u) << log;
        EXPECT_EQ(defaults->lastError(), "out of memory");
        ASSERT_TRUE(holds(file(), standing)) << "the file is not as it was";
        // What stands beside it is a whole copy.
        for (const std::string& path : beside()) {
            EXPECT_NE(copyAt(path, copies), nullptr) << path << " is no whole copy";
        }
        EXPECT_EQ(defaults->dictionaryRepresentation(), reads);
        for (const auto& [key, value] : reads) {
            if (value.asString() == nullptr || value.asString()->size() < 1024) {
                EXPECT_EQ(defaults->objectForKey(key), value) << key;
            }
        }

        // With memory, the next save writes it all: what the file does not hold stands in a
        // copy beside it.
        testing::internal::CaptureStdout();
        const bool saved = defaults->synchronize();
        log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(saved) << defaults->lastError() << "\n" << log;
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults saved again"), 1u) << log;
        defaults.reset();
        std::vector<const PlistValue::Dictionary*> held;
        for (const std::string& path : beside()) {
            const Copy* copy = copyAt(path, copies);
            ASSERT_NE(copy, nullptr) << path << " is no whole copy";
            held.push_back(&copy->holds);
        }
        EXPECT_FALSE(held.empty()) << "nothing is kept beside the file";
        PlistValue written;
        ASSERT_TRUE(Plist::readFile(file(), &written));
        held.push_back(written.asDictionary());
        for (const auto& [key, value] : sessionSets()) {
            EXPECT_EQ(written.asDictionary()->count(key), 1u) << key << " is not saved";
        }
        for (const auto& [key, value] : reads) {
            EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&, &key = key, &value = value](const auto* in) {
                const auto found = in->find(key);
                return found != in->end() && found->second == value;
            })) << key << " is in no file";
        }
        if (HasFailure()) {
            return;  // one point that fails says enough
        }
    }
    std::printf("%s: a save of %zu allocations refused from %llu of them on\n", store.name, sizes.size(),
                static_cast<unsigned long long>(tried));
    EXPECT_GT(tried, 10u) << "the save allocates nothing to refuse";
}

std::string smallDamagedStore() {
    return kHead + "\t<key>aa_bad</key>\n\t<integer>99999999999999999999</integer>\n" + kGameXml + kTail;
}

// The game, a name and a text that takes the state to just under the text a read keeps:
// the session's text takes it past, and the save makes room. Both texts begin with a
// control character, which only the binary form holds: the file is in that form, and every
// save writes that form again, the text left out alone too, so that none keeps a copy of
// the form and each load and save copies the text rather than reading it as XML.
const PlistValue& brimFill() {
    static const PlistValue fill("\x01" + std::string(host::PlistLimits::kMaxTextBytes - 100, 'x'));
    return fill;
}

PlistValue::Dictionary brimRead() {
    PlistValue::Dictionary read = kGame;
    read.emplace("aa_fill", brimFill());
    read.emplace("name", PlistValue("\x01Tama"));
    return read;
}

std::string storeAtTheBrim() {
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<kumo::test::BinaryPlistWriter::Ref, kumo::test::BinaryPlistWriter::Ref>> entries;
    entries.emplace_back(w.ascii("aa_fill"), w.ascii(*brimFill().asString()));
    entries.emplace_back(w.ascii("class01_count"), w.integer(10));
    entries.emplace_back(w.ascii("current_count"), w.ascii("1000"));
    entries.emplace_back(w.ascii("name"), w.ascii("\x01Tama"));
    entries.emplace_back(w.ascii("tutorial_end"), w.boolean(true));
    return w.finish(w.dictionary(entries));
}

// The file as the load read it.
std::vector<Copy> theFile(const std::string& bytes, const PlistValue::Dictionary& holds) { return {{bytes, holds}}; }

// The text alone, as the save keeps what it leaves out where no file holds it.
std::vector<Copy> theFillAlone(const std::string&) {
    const PlistValue::Dictionary alone{{"aa_fill", brimFill()}};
    std::string bytes;
    EXPECT_TRUE(Plist::encode(PlistValue(alone), &bytes));
    return {{bytes, alone}};
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SaveRefusalTest,
    testing::Values(
        // The first save keeps the file beside it as damaged, copied a block at a time.
        Store{"SmallStoreWithAnEntryLeftOut", smallDamagedStore, [] { return kGame; },
              [](const std::string& bytes) { return theFile(bytes, kGame); }, "", 1},
        // The save leaves out the text for room, keeping the file as read beside it.
        Store{"StoreAtTheBrim", storeAtTheBrim, brimRead,
              [](const std::string& bytes) { return theFile(bytes, brimRead()); }, "", 1},
        // The same with the file replaced before the save: the text is kept in a file of its
        // own, made of the entry lent to it.
        Store{"StoreAtTheBrimReplaced", storeAtTheBrim, brimRead, theFillAlone,
              kHead + "<key>other</key><true/>" + kTail, 4}),
    [](const testing::TestParamInfo<Store>& info) { return std::string(info.param.name); });

}  // namespace
