/*
 * Checks how an application starts, how it answers questions about language and platform, and what
 * the player is told when a launch ends early. The subjects keep process-wide state (standard
 * defaults, main run loop, director caller, screen, preferred language), so the shared fixture
 * resets it around each test and points the defaults at a scratch directory. Most tests then build
 * a small application on the stack, change one piece of that state and read the answer back. The
 * early-end tests instead run the whole host program in a child process and judge it by its exit
 * status, its standard error and the files it leaves.
 */
#include "kumo/platform/Application.h"

#include "platform/host/ChildProcess.h"
#include "platform/host/ScratchDirectory.h"

#include "kumo/platform/host/Application.h"
#include "kumo/platform/host/ApplicationDelegate.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/DisplayLink.h"
#include "kumo/platform/host/Locale.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMDirectorCaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kumo {
namespace {

// An application whose launch answers as told and does nothing else.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches = true) : launches(launches) {}
    bool applicationDidFinishLaunching() override {
        // Counted so that a test can tell that run() launched exactly once, whatever answer the
        // launch gave.
        ++launchCount;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launches;
    int launchCount = 0;
};

// Runs reset() both before and after the test body, so a test neither inherits state from an
// earlier one nor passes its own on.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before reset() and before the body, so that no test here reads or writes defaults
        // outside its scratch directory.
        host::Defaults::setStandardPath(dir / "Defaults.plist");
        reset();
    }
    void TearDown() override {
        reset();
        host::Defaults::setStandardPath("");
    }
    static void reset() {
        // The caller goes first because its display link is attached to the main run loop, which
        // the next line resets.
        KMDirectorCaller::destroy();
        host::RunLoop::main().reset();
        host::Application::clearTerminationRequest();
        host::Locale::setPreferredLanguage("");
        host::Screen::main().reset();
    }
    static void setAppleLanguages(const char* first) {
        // "en" follows as a second choice, so code that read the wrong entry would answer English
        // and fail the cases that expect another language.
        host::Defaults::standard().setObject("AppleLanguages", host::PlistValue::Array{first, "en"});
    }

    // A member, so the directory outlives TearDown(), which still works with the defaults stored
    // in it.
    hosttest::ScratchDirectory dir;
};

TEST_F(ApplicationTest, TheInstanceIsRegisteredForItsLifetime) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication application;
        EXPECT_EQ(Application::getInstance(), &application);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, RunAfterASuccessfulLaunchStartsTheDisplayLink) {
    TestApplication application;
    // run() returns 0 after a failed launch too, so the return value alone proves little; the
    // display link and the missing termination request show that the launch succeeded.
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(application.launchCount, 1);
    host::DisplayLink* link = KMDirectorCaller::sharedDirectorCaller()->displayLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->runLoop(), &host::RunLoop::main());
    EXPECT_FALSE(host::Application::isTerminationRequested());
}

TEST_F(ApplicationTest, RunAfterAFailedLaunchStartsNoFramesAndEndsTheProgram) {
    TestApplication application(false);
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(host::RunLoop::main().displayLinkCount(), 0u);
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    // A failed launch is reported through the termination request and its non-zero status, not
    // through the value run() returns.
    EXPECT_TRUE(host::Application::isTerminationRequested());
    EXPECT_NE(host::Application::requestedStatus(), 0);
}

TEST_F(ApplicationTest, TheAnimationIntervalGoesToTheDisplayLink) {
    TestApplication application;
    // The interval is given in seconds but kept in frames: 0.25 s at 60 frames a second is 15.
    // run() is not called here, so setting the interval must be enough to create the link.
    application.setAnimationInterval(0.25);
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->interval(), 15);
    ASSERT_NE(KMDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->displayLink()->frameInterval(), 15);
}

// One row of the language table: the identifier put first in AppleLanguages, then the enum value
// and the code string expected for it.
struct LanguageCase {
    const char* identifier;
    LanguageType type;
    const char* code;
};

class ApplicationLanguageTest : public ApplicationTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ApplicationLanguageTest, TheFirstPreferredLanguageDecides) {
    TestApplication application;
    setAppleLanguages(GetParam().identifier);
    EXPECT_EQ(application.getCurrentLanguage(), GetParam().type);
    // Compared as text, since the returned pointer refers to a buffer and not to the literal in
    // the table.
    EXPECT_STREQ(application.getCurrentLanguageCode(), GetParam().code);
}

// The code is the first two characters of the identifier, so "fil" gives "fi" and "x" stays "x".
// Script and region don't matter: "zh-Hans-CN" and "zh-Hant" are both Chinese. The enum is matched
// on that code, which is why "nb" is Norwegian while "no" falls back to English.
INSTANTIATE_TEST_SUITE_P(
    Languages, ApplicationLanguageTest,
    ::testing::Values(LanguageCase{"en", LanguageType::ENGLISH, "en"}, LanguageCase{"zh-Hans-CN", LanguageType::CHINESE, "zh"},
                      LanguageCase{"zh-Hant", LanguageType::CHINESE, "zh"}, LanguageCase{"fr-CA", LanguageType::FRENCH, "fr"},
                      LanguageCase{"it", LanguageType::ITALIAN, "it"}, LanguageCase{"de-AT", LanguageType::GERMAN, "de"},
                      LanguageCase{"es-419", LanguageType::SPANISH, "es"}, LanguageCase{"nl", LanguageType::DUTCH, "nl"},
                      LanguageCase{"ru", LanguageType::RUSSIAN, "ru"}, LanguageCase{"ko-KR", LanguageType::KOREAN, "ko"},
                      LanguageCase{"ja-JP", LanguageType::JAPANESE, "ja"}, LanguageCase{"hu", LanguageType::HUNGARIAN, "hu"},
                      LanguageCase{"pt-BR", LanguageType::PORTUGUESE, "pt"}, LanguageCase{"ar", LanguageType::ARABIC, "ar"},
                      LanguageCase{"nb-NO", LanguageType::NORWEGIAN, "nb"}, LanguageCase{"pl", LanguageType::POLISH, "pl"},
                      // Unlisted languages are English; the code is still theirs.
                      LanguageCase{"sv-SE", LanguageType::ENGLISH, "sv"}, LanguageCase{"no", LanguageType::ENGLISH, "no"},
                      LanguageCase{"fil", LanguageType::ENGLISH, "fi"}, LanguageCase{"x", LanguageType::ENGLISH, "x"}));

// Walks down the order of precedence with one application object: no list, then an empty list,
// then a filled one. The answer changes between calls, so it must be worked out afresh and not
// cached at construction.
TEST_F(ApplicationTest, WithoutAppleLanguagesTheSystemsPreferenceDecides) {
    TestApplication application;
    host::Locale::setPreferredLanguage("ja_JP.UTF-8");
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::JAPANESE);
    host::Defaults::standard().setObject("AppleLanguages", host::PlistValue::Array{});
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::JAPANESE) << "an empty list says nothing";
    setAppleLanguages("ko");
    EXPECT_EQ(application.getCurrentLanguage(), LanguageType::KOREAN) << "the user's own setting comes first";
}

TEST_F(ApplicationTest, TheLanguageCodeBufferIsOverwrittenByEachCall) {
    TestApplication application;
    setAppleLanguages("de");
    const char* first = application.getCurrentLanguageCode();
    setAppleLanguages("ja");
    const char* second = application.getCurrentLanguageCode();
    // Compares addresses, not text. The first pointer now reads "ja" as well, so a caller that
    // needs a code beyond the next call must copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "ja");
}

TEST_F(ApplicationTest, ThePlatformFollowsTheDevicesIdiom) {
    TestApplication application;
    EXPECT_EQ(application.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    // The number is pinned as well as the name, so reordering the enum fails here. The idiom is
    // read at each call: the same object answers 4, then 5 once the screen becomes a pad.
    EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 4);
    host::Screen::main().setIdiom(host::Screen::Idiom::Pad);
    EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 5);
}

// A save with nothing in it to read.
constexpr const char* kUnreadableSave = "this is no saved game\n";
// A save read in part: one entry, and one whose integer no 64 bits hold.
constexpr const char* kSaveReadInPart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>tutorial_end</key>\n\t<true/>\n"
    "\t<key>boost_time</key>\n\t<integer>99999999999999999999999</integer>\n</dict>\n</plist>\n";
// What a launch the test ends asks for.
constexpr int kRequestedStatus = 6;

// One way for a launch to end early, with what must be left behind. The name also becomes part of
// the test's name, so it must keep to letters and digits.
struct EarlyEndCase {
    const char* name;
    const char* save;      // the bytes of Defaults.plist
    bool saves;            // the launch saves first
    bool asksToEnd;        // it asks for the end and answers true; else it answers false
    int status;            // the program's
    const char* keptKind;  // the copy the player is told of; null when nothing is told
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }

// A launch that ends before it finished, as the case says.
class EndingDelegate : public host::ApplicationDelegate {
public:
    explicit EndingDelegate(const EarlyEndCase& c) : c_(c) {}
    bool didFinishLaunching() override {
        if (c_.saves) {
            // Saving comes before the request to end, so the file has already been written when
            // the program shuts down. This write is what makes a partly read save move aside.
            host::Defaults::standard().setBool("launched", true);
            host::Defaults::standard().synchronize();
        }
        if (c_.asksToEnd) {
            host::Application::requestTermination(kRequestedStatus, "the test ends the launch");
        }
        return c_.asksToEnd;
    }

private:
    // A reference, so the case must outlive the delegate; it does, as the test's parameter stays
    // alive for the whole test body.
    const EarlyEndCase& c_;
};

class ApplicationEarlyEndTest : public ApplicationTest, public ::testing::WithParamInterface<EarlyEndCase> {
protected:
    // The files beside the save kept as `kind`.
    std::vector<std::string> keptAs(const std::string& kind) const {
        std::vector<std::string> kept;
        // The closing dash ends the kind, so a longer word that begins the same way doesn't match.
        const std::string prefix = std::string(host::Defaults::kFileName) + "." + kind + "-";
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with(prefix)) {
                kept.push_back(entry.path().string());
            }
        }
        return kept;
    }
};

// However the run ends after the load, the player hears once of a save it moved aside, on
// standard error; a save still where it was is told of by the next launch instead.
TEST_P(ApplicationEarlyEndTest, TheSaveKeptAsideIsToldOnceOnStandardError) {
    const EarlyEndCase& c = GetParam();
    const std::string file = dir / host::Defaults::kFileName;
    hosttest::writeText(file, c.save);

    // Capturing starts before the child is made, so that the child inherits the redirected streams
    // and its output lands in the captured text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = hosttest::exitStatusInChild([&] {
        // A database opened before the fork loads the save again, as the program's first use does.
        host::Defaults::setStandardPath(file);
        const char* const argv[] = {"kumo-cats", "--headless", "--frames", "1", "--data", dir.path().c_str(), nullptr};
        // The array ends in a null pointer, as argv does, and the count leaves it out: seven
        // elements, argc 6.
        return host::Application::main(static_cast<int>(std::size(argv)) - 1, argv,
                                       [&c] { return std::make_unique<EndingDelegate>(c); });
    });
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << log << err;

    // What the program says, a line at a time (the sanitizers may say things of their own).
    std::vector<std::string> lines;
    std::istringstream errLines(err);
    for (std::string line; std::getline(errLines, line);) {
        if (line.starts_with("kumo-cats: ")) {
            lines.push_back(line);
        }
    }
    // Nothing told means nothing moved: the file must hold its old bytes and no damaged copy may
    // exist. There is no copy to examine, so the test stops here.
    if (c.keptKind == nullptr) {
        EXPECT_EQ(lines, std::vector<std::string>{}) << err;
        EXPECT_EQ(hosttest::readText(file), c.save) << "the save stays where it was, as it was";
        EXPECT_EQ(keptAs("damaged"), std::vector<std::string>{});
        return;
    }
    const std::vector<std::string> kept = keptAs(c.keptKind);
    ASSERT_EQ(kept.size(), 1u) << log;
    // The copy must hold the original bytes even when the launch has since saved new defaults
    // under the old name.
    EXPECT_EQ(hosttest::readText(kept[0]), c.save);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_TRUE(lines[0].starts_with("kumo-cats: the saved game ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(", nothing in it changed, as " + kept[0])) << lines[0];
}

// An unreadable save is set aside without the launch saving anything. One read in part stays in
// place until something is saved, so the third case expects silence and the fourth a "damaged"
// copy.
INSTANTIATE_TEST_SUITE_P(
    Ends, ApplicationEarlyEndTest,
    ::testing::Values(EarlyEndCase{"UnreadableLaunchNotFinished", kUnreadableSave, false, false, 1, "unreadable"},
                      EarlyEndCase{"UnreadableEndAskedInTheLaunch", kUnreadableSave, false, true, kRequestedStatus,
                                   "unreadable"},
                      EarlyEndCase{"ReadInPartNotSaved", kSaveReadInPart, false, false, 1, nullptr},
                      EarlyEndCase{"ReadInPartSavedThenEndAsked", kSaveReadInPart, true, true, kRequestedStatus,
                                   "damaged"}),
    [](const ::testing::TestParamInfo<EarlyEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kumo
