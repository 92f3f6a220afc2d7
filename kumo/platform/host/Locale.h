#pragma once

#include <string>
#include <vector>

namespace host {

/// The user's language preferences: what NSLocale's preferred languages are on the phone.
/// They come from the environment (LC_ALL, then LC_MESSAGES, then LANG), unless the command
/// line names a language. Identifiers are written as the phone writes them: "ja-JP", "en",
/// "zh-Hans-CN". Main thread only.
class Locale {
public:
    /// Most preferred first; never empty ("en" when nothing usable is set).
    static std::vector<std::string> preferredLanguages();

    /// Puts `identifier` ("ja", "pt-BR", or a POSIX name such as "fr_FR.UTF-8") in place of
    /// the environment. An empty text goes back to the environment.
    static void setPreferredLanguage(const std::string& identifier);

    /// The locale the environment names, as an identifier.
    static std::string environmentIdentifier();

    /// A POSIX locale name or an identifier as an identifier: the codeset and modifier go,
    /// '_' becomes '-'. "C", "POSIX", an empty text and a name whose language part is not
    /// two or three letters give "en".
    static std::string identifierFromPosix(const std::string& name);

    /// The language part of an identifier, lower case: "pt-BR" gives "pt", "zh-Hans-CN"
    /// gives "zh", "en_US" gives "en". Empty for an empty identifier.
    static std::string languageCode(const std::string& identifier);
};

}  // namespace host
