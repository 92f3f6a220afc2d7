#pragma once

#include "kumo/platform/Application.h"

/// The application object of the engine's demo (the game brings its own): it sets up the
/// director for the 640 × 1136 design and runs the sample scene.
class SampleAppDelegate : public kumo::Application {
public:
    /// The demo's option for loading the renderer with extra moving squares.
    static constexpr const char* kSpritesOption = "--sprites";
    /// More than this is refused as a typing mistake.
    static constexpr int kMaxSprites = 1000000;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
