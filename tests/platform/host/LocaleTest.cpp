/*
 * Checks how POSIX locale names become language identifiers, how the language part is taken from
 * an identifier, and which source decides the preferred language. The two conversions are driven
 * by tables of inputs and expected results. The preference tests change the process's environment
 * through ScopedEnvironment, which restores it and clears the command-line override when the test
 * ends, so that no test sees what another one set.
 */
#include "kumo/platform/host/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct PosixCase {
    const char* name;
    const char* identifier;
};

class LocaleIdentifierTest : public ::testing::TestWithParam<PosixCase> {};

TEST_P(LocaleIdentifierTest, PosixNamesBecomeIdentifiers) {
    EXPECT_EQ(host::Locale::identifierFromPosix(GetParam().name), GetParam().identifier);
}

// The encoding after a dot and the modifier after an at sign are dropped, and an underscore
// becomes a hyphen. Only the language is put in lower case: "FR_fr" gives "fr-fr", while "pt_BR"
// keeps its "BR". Names without a usable language, such as "x", "12_34" or "english", fall back to
// "en".
INSTANTIATE_TEST_SUITE_P(Names, LocaleIdentifierTest,
                         ::testing::Values(PosixCase{"ja_JP.UTF-8", "ja-JP"}, PosixCase{"pt_BR", "pt-BR"},
                                           PosixCase{"de_DE@euro", "de-DE"}, PosixCase{"en", "en"},
                                           PosixCase{"zh-Hans-CN", "zh-Hans-CN"}, PosixCase{"FR_fr", "fr-fr"},
                                           PosixCase{"C", "en"}, PosixCase{"POSIX", "en"}, PosixCase{"C.UTF-8", "en"},
                                           PosixCase{"", "en"}, PosixCase{"x", "en"}, PosixCase{"12_34", "en"},
                                           PosixCase{"english", "en"}));

struct CodeCase {
    const char* identifier;
    const char* code;
};

class LanguageCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LanguageCodeTest, TheLanguagePartOfAnIdentifier) {
    EXPECT_EQ(host::Locale::languageCode(GetParam().identifier), GetParam().code);
}

// Either separator ends the language part. An empty identifier stays empty here, without the
// fallback to "en" that POSIX names get.
INSTANTIATE_TEST_SUITE_P(Identifiers, LanguageCodeTest,
                         ::testing::Values(CodeCase{"pt-BR", "pt"}, CodeCase{"zh-Hans-CN", "zh"},
                                           CodeCase{"en_US", "en"}, CodeCase{"JA", "ja"}, CodeCase{"sv", "sv"},
                                           CodeCase{"", ""}));

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    // A null value means the variable is to be unset. List each name once, since the old values
    // are put back in list order.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // Copied before the change below, as setenv may invalidate what getenv returned. The
            // flag keeps a variable that was unset apart from one that was set but empty.
            saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
            if (value != nullptr) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~ScopedEnvironment() {
        for (const Saved& s : saved_) {
            if (s.present) {
                setenv(s.name.c_str(), s.value.c_str(), 1);
            } else {
                unsetenv(s.name.c_str());
            }
        }
        // The override is not part of the environment, so it has to be cleared as well or it would
        // outlast the test.
        host::Locale::setPreferredLanguage("");
    }

private:
    struct Saved {
        std::string name;
        bool present;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(Locale, LcAllComesBeforeLcMessagesAndLang) {
    ScopedEnvironment env{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ja_JP.UTF-8"}};
    EXPECT_EQ(host::Locale::preferredLanguages(), (std::vector<std::string>{"fr-FR"}));
}

TEST(Locale, EmptyVariablesAreSkipped) {
    ScopedEnvironment env{{"LC_ALL", ""}, {"LC_MESSAGES", nullptr}, {"LANG", "ja_JP.UTF-8"}};
    EXPECT_EQ(host::Locale::preferredLanguages().front(), "ja-JP");
}

TEST(Locale, NothingSetIsEnglish) {
    ScopedEnvironment env{{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}};
    EXPECT_EQ(host::Locale::preferredLanguages().front(), "en");
}

TEST(Locale, TheCommandLineOverridesTheEnvironmentUntilCleared) {
    ScopedEnvironment env{{"LC_ALL", "ja_JP.UTF-8"}};
    // Written in the POSIX form, and comes back converted just as a value from the environment
    // does.
    host::Locale::setPreferredLanguage("pt_BR");
    EXPECT_EQ(host::Locale::preferredLanguages().front(), "pt-BR");
    host::Locale::setPreferredLanguage("");
    EXPECT_EQ(host::Locale::preferredLanguages().front(), "ja-JP");
}

}  // namespace
