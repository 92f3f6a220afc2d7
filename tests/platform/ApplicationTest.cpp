#include "kumo/platform/Application.h"

#include "platform/host/ScratchDirectory.h"

#include "kumo/platform/host/Application.h"
#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/DisplayLink.h"
#include "kumo/platform/host/Locale.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMDirectorCaller.h"

#include <gtest/gtest.h>

#include <string>

namespace kumo {
namespace {

// An application whose launch answers as told and does nothing else.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches = true) : launches(launches) {}
    bool applicationDidFinishLaunching() override {
        ++launchCount;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launches;
    int launchCount = 0;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Defaults::setStandardPath(dir / "Defaults.plist");
        reset();
    }
    void TearDown() override {
        reset();
        host::Defaults::setStandardPath("");
    }
    static void reset() {
        KMDirectorCaller::destroy();
        host::RunLoop::main().reset();
        host::Application::clearTerminationRequest();
        host::Locale::setPreferredLanguage("");
        host::Screen::main().reset();
    }
    static void setAppleLanguages(const char* first) {
        host::Defaults::standard().setObject("AppleLanguages", host::PlistValue::Array{first, "en"});
    }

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
    EXPECT_TRUE(host::Application::isTerminationRequested());
    EXPECT_NE(host::Application::requestedStatus(), 0);
}

TEST_F(ApplicationTest, TheAnimationIntervalGoesToTheDisplayLink) {
    TestApplication application;
    application.setAnimationInterval(0.25);
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->interval(), 15);
    ASSERT_NE(KMDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    EXPECT_EQ(KMDirectorCaller::sharedDirectorCaller()->displayLink()->frameInterval(), 15);
}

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
    EXPECT_STREQ(application.getCurrentLanguageCode(), GetParam().code);
}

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
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "ja");
}

TEST_F(ApplicationTest, ThePlatformFollowsTheDevicesIdiom) {
    TestApplication application;
    EXPECT_EQ(application.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 4);
    host::Screen::main().setIdiom(host::Screen::Idiom::Pad);
    EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 5);
}

}  // namespace
}  // namespace kumo
