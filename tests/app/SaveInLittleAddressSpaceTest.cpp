// Costly saves under an address-space limit at which the game's own save plays: the store
// reads each and saves again without ever holding the file whole a second time, and where a
// save still runs out of memory it fails as any failed save does, with a line in the log;
// the program never aborts. The program draws with Mesa's softpipe here: llvmpipe's
// compiler asks for memory of its own as it goes and fails at a limit more or less at random,
// softpipe's needs stay put. The figures are where, on this machine, a first launch plays
// with room to spare (from about 480,000 KiB) and the saves aborted before. The sanitizer
// runtime reserves terabytes of address space for itself: these runs are for the builds
// without it.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/CostlySaves.h"
#include "support/HeapPeak.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
constexpr size_t kMaxFileSize = 64u << 20;

const std::map<std::string, std::string>& kGame = apptest::kPostTutorialGame;

std::string gameXml() {
    const std::string whole = apptest::savedStateText(kGame);
    const size_t from = whole.find("<dict>\n") + 7;
    return whole.substr(from, whole.find("</dict>") - from);
}

// The program in `data` with at most `limitKiB` of address space, for the first second of
// play (its first saves are made by then), drawn by softpipe on the drawing thread alone.
apptest::ProgramResult runWithin(long limitKiB, const std::string& data, const apptest::ScratchDirectory& dir) {
    std::vector<std::string> environment =
        apptest::environmentWithout({"LP_NUM_THREADS", "MESA_SHADER_CACHE_DISABLE", "GALLIUM_DRIVER"});
    environment.push_back("LP_NUM_THREADS=0");
    environment.push_back("MESA_SHADER_CACHE_DISABLE=true");
    environment.push_back("GALLIUM_DRIVER=softpipe");
    return apptest::runProgram({"prlimit", "--as=" + std::to_string(limitKiB * 1024), "--", kProgram, "--headless",
                                "--frames", "60", "--start-time", kStartText, "--seed", "1", "--data", data},
                               environment, dir.path());
}

struct LimitedSave {
    const char* name;
    std::function<std::string()> bytes;
    long limitKiB;
};

TEST(SaveInLittleAddressSpaceTest, ACostlySaveNeverAbortsTheProgram) {
    if (kumo::test::heapCountedExactly()) {
        GTEST_SKIP() << "the sanitizer runtime cannot start within a limit of address space";
    }
    const LimitedSave saves[] = {
        {"a 64 MiB string of bytes that are not UTF-8",
         [] { return kumo::test::notUtf8TextSave(kMaxFileSize, gameXml()); }, 560'000},
        {"the most entries a read keeps, beside a text",
         [] { return kumo::test::mostEntriesBesideATextSave(kMaxFileSize, gameXml()); }, 580'000},
    };
    for (const LimitedSave& save : saves) {
        SCOPED_TRACE(std::string(save.name) + " within " + std::to_string(save.limitKiB) + " KiB");
        {
            // The game's own save plays there.
            apptest::ScratchDirectory dir;
            const apptest::ProgramResult first = runWithin(save.limitKiB, dir / "data", dir);
            ASSERT_EQ(first.status, 0) << "a first launch does not play here\n"
                                       << first.out.substr(0, 4000) << first.err;
            EXPECT_EQ(apptest::readSavedState(dir / "data/Defaults.plist").at("did_finish_launching"), "true");
        }
        apptest::ScratchDirectory dir;
        const std::string data = dir / "data";
        std::filesystem::create_directories(data);
        const std::string bytes = save.bytes();
        apptest::writeFile(data + "/Defaults.plist", bytes);
        const apptest::ProgramResult result = runWithin(save.limitKiB, data, dir);
        ASSERT_EQ(result.status, 0) << result.out.substr(0, 4000) << result.err;
        // The file was kept whole before it was replaced, and the game saved; a save that
        // ran out of memory says so.
        const auto saved = apptest::readSavedState(data + "/Defaults.plist");
        ASSERT_EQ(saved.count("did_finish_launching"), 1u) << result.out.substr(0, 4000);
        for (const std::string& key : apptest::kSteadyGameKeys) {
            EXPECT_EQ(saved.at(key), kGame.at(key)) << key;
        }
        EXPECT_EQ(std::filesystem::file_size(data + "/Defaults.plist.damaged-20240510T113015Z"), bytes.size());
        const size_t failed = result.out.find("defaults not saved");
        if (failed != std::string::npos) {
            EXPECT_NE(result.out.find("defaults not saved: out of memory; the file is left as it is"),
                      std::string::npos)
                << result.out.substr(failed, 400);
        }
    }
}

}  // namespace
