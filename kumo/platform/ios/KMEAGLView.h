#pragma once
// The platform's drawing surface: a view backed by a GL layer (host::Surface) whose
// OpenGL ES 2.0 context and framebuffers belong to a KMES2Renderer. It presents each frame,
// hands the screen's touches to the director's GL view in pixels, is the keyboard's text
// client, and turns keyboard show and hide into calls on the IME dispatcher.

#include "kumo/platform/GLES.h"
#include "kumo/platform/host/TextInput.h"
#include "kumo/platform/host/TouchEvent.h"
#include "kumo/platform/ios/KMView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {
class GLContext;
class GLSharegroup;
class Surface;
}  // namespace host

class KMESRenderer;

/// The layer's colour format names.
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";

class KMEAGLView : public KMView,
                   public host::TouchTarget,
                   public host::TextInputClient,
                   public host::KeyboardObserver {
public:
    /// The most touches one report carries into the engine; the rest are dropped.
    static constexpr int kMaxTouchesPerReport = 10;

    // Each makes and initialises a view and returns it autoreleased, or null when its
    // surface cannot be set up.
    static KMEAGLView* viewWithFrame(const CGRect& frame);
    static KMEAGLView* viewWithFrame(const CGRect& frame, const std::string& pixelFormat);
    static KMEAGLView* viewWithFrame(const CGRect& frame, const std::string& pixelFormat, GLuint depthFormat);
    static KMEAGLView* viewWithFrame(const CGRect& frame, const std::string& pixelFormat, GLuint depthFormat,
                                     bool preserveBackbuffer, host::GLSharegroup* sharegroup, bool multiSampling,
                                     unsigned numberOfSamples);

    ~KMEAGLView() override;

    /// The surface's size in pixels: bounds in whole points times the content scale.
    int getWidth() const;
    int getHeight() const;

    /// Shows the frame drawn since the last call.
    void swapBuffers();

    /// The layer's colour format for the renderer: GL_RGB565 for "EAGLColorFormat565",
    /// GL_RGBA8_OES for any other name.
    GLuint convertPixelFormat(const std::string& pixelFormat) const;

    /// View coordinates in surface pixels.
    CGPoint convertPointFromViewToSurface(CGPoint point) const;
    CGRect convertRectFromViewToSurface(CGRect rect) const;

    /// A native text field that has the keyboard lets it go.
    void handleTouchesAfterKeyboardShow();

    // Touches from the screen, positions in screen pixels from the top left.
    void touchesBegan(const std::vector<host::TouchEvent>& touches) override;
    void touchesMoved(const std::vector<host::TouchEvent>& touches) override;
    void touchesEnded(const std::vector<host::TouchEvent>& touches) override;
    void touchesCancelled(const std::vector<host::TouchEvent>& touches) override;

    // Responder and text input: the view takes the keyboard only when asked explicitly
    // (becomeFirstResponder), until the next resignFirstResponder.
    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const { return false; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    const std::optional<std::string>& markedText() const { return markedText_; }
    CGRect caretRectForPosition() const { return caretRect_; }

    // Keyboard notifications (the view observes them while it is in a window).
    void keyboardNotification(const host::KeyboardNotification& notification) override;
    void onUIKeyboardNotification(const host::KeyboardNotification& notification);
    bool isKeyboardShown() const { return isKeyboardShown_; }
    const std::optional<host::KeyboardNotification>& keyboardShowNotification() const {
        return keyboardShowNotification_;
    }

    // Moving the view out of the keyboard's way for a native edit box.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();

    // Properties.
    CGSize surfaceSize() const { return size_; }
    const std::string& pixelFormat() const { return pixelformat_; }
    GLuint depthFormat() const { return depthFormat_; }
    host::GLContext* context() const { return context_; }
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool multiSampling) { multiSampling_ = multiSampling; }
    KMESRenderer* renderer() const { return renderer_.get(); }
    /// The GL layer the view draws into.
    host::Surface* layer() const { return layer_.get(); }

    const char* className() const override { return "KMEAGLView"; }

protected:
    explicit KMEAGLView(const CGRect& frame);

    bool initWithFrame(const std::string& pixelFormat, GLuint depthFormat, bool preserveBackbuffer,
                       host::GLSharegroup* sharegroup, bool multiSampling, unsigned numberOfSamples);
    bool setupSurfaceWithSharegroup(host::GLSharegroup* sharegroup);

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    enum class TouchCall { Begin, Move, End, Cancel };
    void handleTouches(TouchCall call, const std::vector<host::TouchEvent>& touches);

    std::unique_ptr<KMESRenderer> renderer_;
    host::GLContext* context_ = nullptr;  // the renderer's
    std::unique_ptr<host::Surface> layer_;
    std::string pixelformat_ = kEAGLColorFormatRGB565;
    GLuint depthFormat_ = 0;
    bool preserveBackbuffer_ = false;
    CGSize size_;
    bool discardFramebufferSupported_ = false;
    bool multiSampling_ = false;
    unsigned requestedSamples_ = 0;
    bool isUseUITextField = false;
    std::optional<std::string> markedText_;
    CGRect caretRect_;
    CGRect originalRect_;
    std::optional<host::KeyboardNotification> keyboardShowNotification_;
    bool isKeyboardShown_ = false;
};
