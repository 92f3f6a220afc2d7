#pragma once

namespace host {

/// The orientation of the application's interface (the status bar's on the phone), with the
/// phone's values: portrait 1, upside down 2, landscape right 3, landscape left 4. Portrait
/// until set. Main thread only.
class InterfaceOrientation {
public:
    static constexpr int kPortrait = 1;
    static constexpr int kPortraitUpsideDown = 2;
    static constexpr int kLandscapeRight = 3;
    static constexpr int kLandscapeLeft = 4;

    static int statusBarOrientation();
    /// Any value is kept, so that the engine's handling of unknown ones can be exercised.
    static void setStatusBarOrientation(int orientation);
};

}  // namespace host
