#pragma once

#include "kumo/platform/LanguageType.h"

#include <cstdint>

namespace kumo {

/// What the platform asks of the game's application object: to launch, to follow the
/// application into and out of the background, and to take the director's frame interval.
class ApplicationProtocol {
public:
    /// The device family the program runs on.
    enum class Platform : std::int32_t {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    ApplicationProtocol() = default;
    /// Destroys the script-engine manager and the autorelease pool manager.
    virtual ~ApplicationProtocol();
    ApplicationProtocol(const ApplicationProtocol&) = delete;
    ApplicationProtocol& operator=(const ApplicationProtocol&) = delete;

    /// The game sets itself up; true when frames may start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    /// Frame interval in seconds, handed on to the display link.
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    /// Two letters and a terminating zero, such as "ja".
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
};

}  // namespace kumo
