#pragma once

#include "kumo/platform/ApplicationProtocol.h"

#include <string>

namespace kumo {

/// The base of the game's application object. The one instance registers itself when it
/// is constructed; the platform's controller asks it to run once at launch, and the
/// director hands it every change of the frame interval.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    /// The registered instance; null before one is constructed.
    static Application* getInstance();

    /// Launches the game and, when that succeeds, starts the display-link main loop.
    /// Always 0. A launch that fails starts no frames and asks the host to end the program.
    virtual int run();

    void setAnimationInterval(double interval) override;
    /// The first preferred language, by its language code; ENGLISH when it is not one of
    /// the listed languages.
    LanguageType getCurrentLanguage() override;
    /// The first two letters of the first preferred language's code. The text lives in a
    /// buffer that every call overwrites.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;

    /// The platform view changed size; nothing to do on this platform.
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

    /// The language code of the first preferred language ("pt" for "pt-BR"): the user
    /// defaults' "AppleLanguages" when set, else the system's preference.
    static std::string preferredLanguageCode();
    /// The language a code names; ENGLISH for codes not listed.
    static LanguageType languageTypeForCode(const std::string& code);
};

}  // namespace kumo
