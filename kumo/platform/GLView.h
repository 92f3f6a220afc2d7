#pragma once

#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/platform/GLViewProtocol.h"

#include <string>

class KMEAGLView;

namespace kumo {

/// The director's GL view: the protocol's sizes and touch entry plus the platform view
/// it draws into. The view holds exactly one reference to the platform view, taken when
/// the view is stored and given back by `end` or, failing that, by the destructor.
class GLView : public GLViewProtocol, public Ref {
public:
    /// A full-screen view with its own platform view, autoreleased; null when the platform
    /// view cannot be made (no GL).
    static GLView* create(const std::string& viewName);
    /// A view around an existing platform view (a KMEAGLView), autoreleased; its frame is
    /// the platform view's size in pixels. Null for a null platform view.
    static GLView* createWithEAGLView(void* eaglview);

    ~GLView() override;

    /// A platform view over the whole screen; false when it cannot be made.
    bool initWithFullScreen(const std::string& viewName);
    /// A platform view over `rect` (points); false when it cannot be made.
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);

    /// Stops the display link and gives back the platform view; the view is no longer
    /// ready for drawing.
    void end() override;
    /// A platform view is held.
    bool isOpenGLReady() override;
    /// Shows the frame drawn since the last call.
    void swapBuffers() override;
    /// Shows (true) or hides the system keyboard for the platform view.
    void setIMEKeyboardState(bool open) override;

    /// Pixels per point of the platform view; 1 without one.
    float getContentScaleFactor() const;

    /// The platform view this view draws into, or null.
    Ref* getEAGLView() const { return eaglview; }

protected:
    GLView();

    /// Takes one reference to `view` and gives back the one held before.
    void setEAGLView(Ref* view);

private:
    /// The platform view when it is a KMEAGLView.
    KMEAGLView* platformView() const;

    Ref* eaglview = nullptr;
};

}  // namespace kumo
