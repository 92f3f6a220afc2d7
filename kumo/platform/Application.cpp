/*
 * Registers the game's application object, starts the main loop once the game has launched, and
 * answers questions about device and language. Both language getters begin with
 * preferredLanguageCode, which takes an identifier from the user defaults or else from the system
 * and reduces it to its code. One then looks the code up in a table, while the other cuts it to
 * two characters in a shared static buffer.
 */
#include "kumo/platform/Application.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/Application.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Locale.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMDirectorCaller.h"

#include <cstdlib>
#include <utility>

namespace kumo {

namespace {

Application* s_sharedApplication = nullptr;

// The text getCurrentLanguageCode answers with; each call overwrites it.
char s_languageCode[3] = {};

struct LanguageEntry {
    const char* code;
    LanguageType type;
};

// In the order the codes are compared.
constexpr LanguageEntry kLanguages[] = {
    {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
};

}  // namespace

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    // A newer instance may have taken over the registration; destroying the older one must not
    // clear it.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

Application* Application::getInstance() { return s_sharedApplication; }

int Application::run() {
    if (applicationDidFinishLaunching()) {
        KMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    } else {
        // Without a launched game there is nothing for frames to draw.
        log("Application: the launch failed; no frames will run");
        host::Application::requestTermination(EXIT_FAILURE, "the application did not finish launching");
    }
    // The result is 0 after a failed launch too; the failure is reported through
    // requestTermination, not to the caller.
    return 0;
}

void Application::setAnimationInterval(double interval) {
    KMDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

std::string Application::preferredLanguageCode() {
    std::string identifier;
    // The user's own setting comes first, as the phone's defaults search their domains.
    if (const auto languages = host::Defaults::standard().objectForKey("AppleLanguages")) {
        // A setting that is missing, not an array, empty or led by something other than a string
        // leaves the identifier empty, so the system's list decides.
        if (const auto* array = languages->asArray(); array != nullptr && !array->empty()) {
            if (const std::string* first = array->front().asString()) {
                identifier = *first;
            }
        }
    }
    if (identifier.empty()) {
        identifier = host::Locale::preferredLanguages().front();
    }
    return host::Locale::languageCode(identifier);
}

// The match is exact and case-sensitive: "pt" gives PORTUGUESE, while "PT" or "pt-BR" ends up as
// ENGLISH. Pass a bare code, as preferredLanguageCode returns.
LanguageType Application::languageTypeForCode(const std::string& code) {
    for (const LanguageEntry& entry : kLanguages) {
        if (code == entry.code) {
            return entry.type;
        }
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage() { return languageTypeForCode(preferredLanguageCode()); }

const char* Application::getCurrentLanguageCode() {
    const std::string code = preferredLanguageCode();
    for (std::size_t i = 0; i < 2; ++i) {
        // Short codes are filled up with zeros and longer ones cut, so "fil" becomes "fi".
        const char c = i < code.size() ? code[i] : '\0';
        // Only ASCII goes into the code.
        s_languageCode[i] = static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    s_languageCode[2] = '\0';
    return s_languageCode;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    // Every idiom other than Pad is reported as an iPhone.
    return host::Screen::main().idiom() == host::Screen::Idiom::Pad ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

void Application::applicationScreenSizeChanged(int newWidth, int newHeight) {
    (void)newWidth;
    (void)newHeight;
}

}  // namespace kumo
