#pragma once

class KMView;

/// The controller of the screen's root view, which holds the GL view.
class RootViewController {
public:
    /// Interface orientations by number, and the mask of the three the game supports.
    static constexpr int kOrientationLandscapeRight = 3;
    static constexpr int kOrientationLandscapeLeft = 4;
    static constexpr int kSupportedOrientationsMask = 26;

    RootViewController();
    ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    /// The controller's view (made on first use, over the screen).
    KMView* view();

    void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }

    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    int supportedInterfaceOrientations() const { return kSupportedOrientationsMask; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    /// Tells the application object the GL view's new size in pixels.
    void didRotateFromInterfaceOrientation(int fromOrientation);
    /// The screen is now width x height points: the view and the GL view in it fill it, and
    /// the application object is told the GL view's new size in pixels.
    void viewWillTransitionToSize(double width, double height);

private:
    KMView* view_ = nullptr;  // retained
    bool wantsFullScreenLayout_ = false;
};
