#pragma once

#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/platform/Application.h"

#include <string>

/// The game's application object. At launch it writes the first-run defaults, pays the
/// time away, sets up the director for the 640 × 1136 design and runs the loading scene;
/// on leaving for the background it plans the raids and notifications of the absence, and
/// on return it cancels them and pays the time away. A screen that changes size (a resized
/// window) shows the same design whole, letter-boxed.
class AppDelegate : public kumo::Application {
public:
    static constexpr float kDesignWidth = 640;
    static constexpr float kDesignHeight = 1136;

    AppDelegate() = default;
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int newWidth, int newHeight) override;

    // Time in Japan (see JapanTime), from now where it counts from now.
    virtual bool isLeapYear(int year);
    virtual std::string formatDateTime(std::int64_t seconds);
    virtual int getHourAfter(int seconds);
    virtual int getSecondsUntilHour(int hour);
    virtual void cancelLocalNotifications();
    virtual void applyOfflineProgress();
    virtual void initFirstLaunchData();
    virtual void onScreenMetrics(const kumo::Vec2& frameSize, float usableHeight, float ratio);
    /// A URL another program opened into the game: the ranking client's (its sign-in
    /// answers) is handled there. The URL is passed on as data only.
    bool openURL(const std::string& url);

    /// The game tables, by the same rule as the scenes'.
    static void loadSettings(kumo::ValueMap& out);
};

/// The ad settings arrived (or not: `status` says): the release status is kept and, unless
/// ads are off, the banner shows and the interstitials load.
void loadAdConfigCallBack(int status);
