/*
 * Connects a GL surface, touches and the keyboard to the engine. Creation sets up a layer and a
 * renderer, layout resizes both, and swapBuffers presents what was drawn. Touches are converted
 * from screen pixels to view pixels and go to the director's GL view. Typed text goes to the IME
 * dispatcher, as do keyboard frames once they are converted to design coordinates. The flag
 * isUseUITextField decides whether this view may take the keyboard itself, and originalRect_ is
 * the resting place from which the view is shifted for the keyboard.
 */
#include "kumo/platform/ios/KMEAGLView.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/IMEDispatcher.h"
#include "kumo/foundation/IMEKeyboardNotificationInfo.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/InterfaceOrientation.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/host/TouchInput.h"
#include "kumo/platform/ios/KMES2Renderer.h"
#include "kumo/platform/ios/KMWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSetupName = "-[KMEAGLView setupSurfaceWithSharegroup:]";
// The caret sits this far above the keyboard: the system's small font size, in points.
constexpr double kSmallSystemFontSize = 12;
using Orientation = host::InterfaceOrientation;

// The points are cut to a whole number before scaling, and the product is cut again: 100.7 points
// at scale 2 give 200 pixels, not 201. Zero, negative and NaN results become 0, and large ones
// stop at INT_MAX.
int truncatedPixels(double points, double scale) {
    const double pixels = std::trunc(std::trunc(points) * scale);
    if (!(pixels > 0)) {
        return 0;
    }
    return pixels >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(pixels);
}

host::ColorFormat colorFormatOf(const std::string& name) {
    return name == kEAGLColorFormatRGB565 ? host::ColorFormat::RGB565 : host::ColorFormat::RGBA8;
}

// Adapts a keyboard frame from the screen's top-left origin to a bottom-left one.
CGRect toBottomLeftOrigin(CGRect rect, int orientation, double width, double height) {
    switch (orientation) {
        case Orientation::kPortrait:
            // With a height of 480, a keyboard at y 264 that is 216 high ends at the bottom edge,
            // so its new y is 480 - 264 - 216 = 0.
            rect.origin.y = height - rect.origin.y - rect.size.height;
            break;
        case Orientation::kPortraitUpsideDown:
            rect.origin.x = width - (rect.origin.x + rect.size.width);
            break;
        case Orientation::kLandscapeRight:
            std::swap(rect.size.width, rect.size.height);
            std::swap(rect.origin.x, rect.origin.y);
            break;
        case Orientation::kLandscapeLeft: {
            std::swap(rect.size.width, rect.size.height);
            const double oldX = rect.origin.x;
            rect.origin.x = rect.origin.y;
            // The sizes are already swapped, so size.height is the old width. With a view width of
            // 320, a frame at x 158, y 0, sized 162 by 480, becomes 480 by 162 at x 0, y 320 - 158
            // - 162 = 0.
            rect.origin.y = width - oldX - rect.size.height;
            break;
        }
        default:
            break;
    }
    return rect;
}

CGRect scaled(CGRect rect, double sx, double sy) {
    return CGRectMake(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx, rect.size.height * sy);
}

kumo::Rect toRect(const CGRect& rect) {
    return kumo::Rect(static_cast<float>(rect.origin.x), static_cast<float>(rect.origin.y),
                      static_cast<float>(rect.size.width), static_cast<float>(rect.size.height));
}

CGRect fromScreenRect(const host::ScreenRect& rect) { return CGRectMake(rect.x, rect.y, rect.width, rect.height); }

kumo::GLView* directorGLView() {
    // Asks only for an existing director, so that a late touch or keyboard event does not create
    // one.
    kumo::Director* director = kumo::Director::getInstanceIfCreated();
    return director != nullptr ? director->getOpenGLView() : nullptr;
}

}  // namespace

// The shorter overloads end in the longest one and fill in what the caller leaves out: RGB565
// colour, depth format 0 for no depth buffer, no preserved backbuffer, no sharegroup and no
// multisampling.
KMEAGLView* KMEAGLView::viewWithFrame(const CGRect& frame) {
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

KMEAGLView* KMEAGLView::viewWithFrame(const CGRect& frame, const std::string& pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

KMEAGLView* KMEAGLView::viewWithFrame(const CGRect& frame, const std::string& pixelFormat, GLuint depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

KMEAGLView* KMEAGLView::viewWithFrame(const CGRect& frame, const std::string& pixelFormat, GLuint depthFormat,
                                      bool preserveBackbuffer, host::GLSharegroup* sharegroup, bool multiSampling,
                                      unsigned numberOfSamples) {
    auto* view = new KMEAGLView(frame);
    if (!view->initWithFrame(pixelFormat, depthFormat, preserveBackbuffer, sharegroup, multiSampling,
                             numberOfSamples)) {
        // A view whose surface could not be set up is released here and the caller gets null. A
        // finished view is autoreleased, so a caller that wants to keep it must retain it.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

KMEAGLView::KMEAGLView(const CGRect& frame) : KMView(frame) {}

KMEAGLView::~KMEAGLView() {
    // The text and touch inputs were given this view's address when it observed, took the focus or
    // became the touch target; all three ties are cut before the address becomes invalid.
    host::TextInput& textInput = host::TextInput::shared();
    textInput.removeObserver(this);
    textInput.resignFirstResponder(this);
    host::TouchInput::shared().removeTarget(this);
}

bool KMEAGLView::initWithFrame(const std::string& pixelFormat, GLuint depthFormat, bool preserveBackbuffer,
                               host::GLSharegroup* sharegroup, bool multiSampling, unsigned numberOfSamples) {
    isUseUITextField = true;
    // The format fields are stored before the surface setup, which reads them instead of taking
    // them as parameters.
    pixelformat_ = pixelFormat;
    depthFormat_ = depthFormat;
    multiSampling_ = multiSampling;
    requestedSamples_ = numberOfSamples;
    preserveBackbuffer_ = preserveBackbuffer;
    markedText_.reset();
    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }
    originalRect_ = frame();
    keyboardShowNotification_.reset();
    // The surface gets the screen's own pixel density.
    setContentScaleFactor(host::Screen::main().scale());
    return true;
}

bool KMEAGLView::setupSurfaceWithSharegroup(host::GLSharegroup* sharegroup) {
    // The layer starts with the size the view has now; layoutSubviews sizes it again from the
    // content scale in force at that time.
    layer_ = host::Surface::createForScreen(getWidth(), getHeight(), colorFormatOf(pixelformat_));
    layer_->setOpaque(true);
    layer_->setRetainedBacking(preserveBackbuffer_);

    renderer_ = KMES2Renderer::initWithDepthFormat(depthFormat_, convertPixelFormat(pixelformat_), sharegroup,
                                                   multiSampling_, requestedSamples_);
    if (!renderer_) {
        // Reported as the phone's assertion does; the caller decides to end the program.
        kumo::log("Assertion failure in %s: OpenGL ES 2.O is required.", kSetupName);
        layer_.reset();
        return false;
    }
    context_ = renderer_->context();
    discardFramebufferSupported_ = true;
    // A GL error left by the renderer's setup is only printed; the setup still counts as
    // successful.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, kSetupName, __LINE__);
        std::fflush(stdout);
    }
    return true;
}

GLuint KMEAGLView::convertPixelFormat(const std::string& pixelFormat) const {
    // This is the same test as in colorFormatOf, so layer and renderer agree on the colour format:
    // any name other than the RGB565 one means 8-bit RGBA.
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

int KMEAGLView::getWidth() const { return truncatedPixels(bounds().size.width, contentScaleFactor()); }

int KMEAGLView::getHeight() const { return truncatedPixels(bounds().size.height, contentScaleFactor()); }

void KMEAGLView::layoutSubviews() {
    if (!renderer_ || !layer_) {
        return;
    }
    // The order matters: the context must be current before the renderer touches its GL objects,
    // the layer needs its new size before the renderer resizes from it, and the backing size is
    // valid only after that.
    host::GLContext::setCurrent(context_);
    layer_->setSize(getWidth(), getHeight());
    renderer_->resizeFromLayer(layer_.get());
    size_ = renderer_->backingSize();
    // Only a new size lays the view out (a keyboard moves it without one): the place it
    // goes back to when the keyboard hides keeps that size.
    originalRect_.size = frame().size;
}

void KMEAGLView::didMoveToWindow() {
    if (window() == nullptr) {
        host::TouchInput::shared().removeTarget(this);
        return;
    }
    // The view fills the screen: the screen's touches are its touches.
    host::TouchInput::shared().setTarget(this);
    host::TextInput::shared().addObserver(this);
}

void KMEAGLView::swapBuffers() {
    if (!renderer_) {
        return;
    }
    // With multisampling the frame was drawn into the multisample framebuffer. The resolve
    // averages its samples from the read framebuffer into the draw framebuffer, whose colour
    // buffer is the one presented below.
    if (multiSampling_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, renderer_->msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, renderer_->defaultFrameBuffer());
        glResolveMultisampleFramebufferAPPLE();
    }
    // Discarding tells the driver that contents need not be kept, so it must follow the resolve.
    // After a resolve the multisample colour can go too; without multisampling only depth is
    // discarded, because the colour is still to be presented.
    if (discardFramebufferSupported_) {
        if (multiSampling_) {
            if (depthFormat_ != 0) {
                const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
                glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 2, attachments);
            } else {
                const GLenum attachments[] = {GL_COLOR_ATTACHMENT0};
                glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 1, attachments);
            }
        } else if (depthFormat_ != 0) {
            // The host may have the frame drawn into its window's own framebuffer (name 0),
            // whose depth buffer goes by another name.
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            const GLenum attachments[] = {bound == 0 ? GLenum{GL_DEPTH_EXT} : GLenum{GL_DEPTH_ATTACHMENT}};
            glDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    // Presenting shows the renderbuffer bound now: make sure it is the colour buffer.
    glBindRenderbuffer(GL_RENDERBUFFER, renderer_->colorRenderBuffer());
    context_->presentRenderbuffer(GL_RENDERBUFFER);
    if (multiSampling_) {
        // The resolve changed the framebuffer bindings; without this the next frame would be drawn
        // past the multisample buffer.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer_->msaaFrameBuffer());
    }
}

CGPoint KMEAGLView::convertPointFromViewToSurface(CGPoint point) const {
    const CGRect b = bounds();
    if (b.size.width == 0 || b.size.height == 0) {
        return CGPointMake(0, 0);
    }
    // The point is taken as a fraction of the bounds and applied to the surface size: x 80 in
    // bounds 320 wide, on a surface 640 wide, gives 160. Empty bounds return zero above, which
    // avoids dividing by zero.
    return CGPointMake((point.x - b.origin.x) / b.size.width * size_.width,
                       (point.y - b.origin.y) / b.size.height * size_.height);
}

CGRect KMEAGLView::convertRectFromViewToSurface(CGRect rect) const {
    const CGRect b = bounds();
    if (b.size.width == 0 || b.size.height == 0) {
        return CGRectMake(0, 0, 0, 0);
    }
    return CGRectMake((rect.origin.x - b.origin.x) / b.size.width * size_.width,
                      (rect.origin.y - b.origin.y) / b.size.height * size_.height,
                      rect.size.width / b.size.width * size_.width, rect.size.height / b.size.height * size_.height);
}

void KMEAGLView::handleTouchesAfterKeyboardShow() {
    for (KMView* view : subviews()) {
        // The native field is recognised by its class name, so this string must match what
        // KMCustomUITextField::className returns. The field's delegate can still refuse to end
        // editing.
        if (std::string(view->className()) == "KMCustomUITextField" && view->isFirstResponder()) {
            view->resignFirstResponder();
            break;
        }
    }
}

void KMEAGLView::touchesBegan(const std::vector<host::TouchEvent>& touches) {
    if (isKeyboardShown_) {
        // The focused field is asked to give up the keyboard before the engine sees the touch, so
        // touch listeners run after that editing step.
        handleTouchesAfterKeyboardShow();
    }
    handleTouches(TouchCall::Begin, touches);
}

void KMEAGLView::touchesMoved(const std::vector<host::TouchEvent>& touches) {
    handleTouches(TouchCall::Move, touches);
}

void KMEAGLView::touchesEnded(const std::vector<host::TouchEvent>& touches) {
    handleTouches(TouchCall::End, touches);
}

void KMEAGLView::touchesCancelled(const std::vector<host::TouchEvent>& touches) {
    handleTouches(TouchCall::Cancel, touches);
}

void KMEAGLView::handleTouches(TouchCall call, const std::vector<host::TouchEvent>& touches) {
    intptr_t ids[kMaxTouchesPerReport] = {};
    float xs[kMaxTouchesPerReport] = {};
    float ys[kMaxTouchesPerReport] = {};
    // A report can hold more fingers than the arrays: the rest are dropped.
    const int count = static_cast<int>(std::min<std::size_t>(touches.size(), kMaxTouchesPerReport));
    const double screenScale = host::Screen::main().scale();
    const CGPoint origin = originInWindow();
    for (int i = 0; i < count; ++i) {
        const host::TouchEvent& touch = touches[static_cast<std::size_t>(i)];
        // Screen pixels to a point in the view, then to the view's pixels.
        ids[i] = touch.id;
        // Example: x 300 on a screen of scale 2 is 150 points; with the view's origin at 10 and a
        // content scale of 2, the result is (150 - 10) * 2 = 280. Subtracting the origin keeps
        // positions right while the view is shifted for the keyboard.
        xs[i] = static_cast<float>((touch.x / screenScale - origin.x) * contentScaleFactor());
        ys[i] = static_cast<float>((touch.y / screenScale - origin.y) * contentScaleFactor());
    }
    kumo::GLView* glView = directorGLView();
    if (glView == nullptr || count == 0) {
        return;
    }
    switch (call) {
        case TouchCall::Begin:
            glView->handleTouchesBegin(count, ids, xs, ys);
            break;
        case TouchCall::Move:
            glView->handleTouchesMove(count, ids, xs, ys);
            break;
        case TouchCall::End:
            glView->handleTouchesEnd(count, ids, xs, ys);
            break;
        case TouchCall::Cancel:
            glView->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

bool KMEAGLView::canBecomeFirstResponder() {
    // Asking has a side effect: any text still being composed is dropped, whatever the answer.
    markedText_.reset();
    return !isUseUITextField;
}

bool KMEAGLView::becomeFirstResponder() {
    // Cleared first, because canBecomeFirstResponder refuses for as long as the flag is set.
    isUseUITextField = false;
    if (!KMView::becomeFirstResponder()) {
        return false;
    }
    host::TextInput::shared().becomeFirstResponder(this);
    return true;
}

bool KMEAGLView::resignFirstResponder() {
    // From here on the view declines the keyboard again until becomeFirstResponder is called on
    // it.
    isUseUITextField = true;
    KMView::resignFirstResponder();
    host::TextInput::shared().resignFirstResponder(this);
    return true;
}

void KMEAGLView::insertText(const std::string& text) {
    // Inserted text replaces the pending composition, so unmarkText will not send the old one
    // afterwards.
    markedText_.reset();
    kumo::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void KMEAGLView::deleteBackward() {
    markedText_.reset();
    kumo::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

// Text being composed is only stored; the engine hears of it when unmarkText commits it.
void KMEAGLView::setMarkedText(const std::string& text) { markedText_ = text; }

void KMEAGLView::unmarkText() {
    if (!markedText_) {
        return;
    }
    // The text is moved out and the marked state cleared before the dispatch, so a listener that
    // calls back into this view finds no pending text to send twice.
    const std::string text = std::move(*markedText_);
    markedText_.reset();
    kumo::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
}

void KMEAGLView::keyboardNotification(const host::KeyboardNotification& notification) {
    onUIKeyboardNotification(notification);
}

void KMEAGLView::onUIKeyboardNotification(const host::KeyboardNotification& notification) {
    const double width = frame().size.width;
    const double height = frame().size.height;
    const int orientation = Orientation::statusBarOrientation();
    // Sideways, the screen's height runs along the view's width.
    const bool sideways = orientation == Orientation::kLandscapeRight || orientation == Orientation::kLandscapeLeft;
    const double caretHeight = sideways ? width : height;
    CGRect begin = toBottomLeftOrigin(fromScreenRect(notification.begin), orientation, width, height);
    CGRect end = toBottomLeftOrigin(fromScreenRect(notification.end), orientation, width, height);

    // Points to pixels at the view's real scale, whatever it is.
    const double scale = contentScaleFactor();
    begin = scaled(begin, scale, scale);
    end = scaled(end, scale, scale);

    if (kumo::GLView* glView = directorGLView()) {
        const float offsetY = glView->getViewPortRect().origin.y;
        if (offsetY < 0.0f) {
            begin.origin.y += offsetY;
            begin.size.height -= offsetY;
            end.size.height -= offsetY;
        }
        // Dividing by the GL view's scale turns pixels into design units: a keyboard 216 points
        // high is 432 pixels at content scale 2, and 288 units at a GL scale of 1.5. A scale of
        // zero counts as 1.
        const double sx = glView->getScaleX() != 0.0f ? 1.0 / glView->getScaleX() : 1.0;
        const double sy = glView->getScaleY() != 0.0f ? 1.0 / glView->getScaleY() : 1.0;
        begin = scaled(begin, sx, sy);
        end = scaled(end, sx, sy);
    }

    kumo::IMEKeyboardNotificationInfo info;
    info.begin = toRect(begin);
    info.end = toRect(end);
    info.duration = static_cast<float>(notification.duration);

    kumo::IMEDispatcher* dispatcher = kumo::IMEDispatcher::sharedDispatcher();
    using Name = host::KeyboardNotification::Name;
    switch (notification.name) {
        case Name::WillShow:
            // The notification is kept as it arrived, in screen coordinates, because posting it
            // again sends it through the whole conversion once more.
            keyboardShowNotification_ = notification;
            dispatcher->dispatchKeyboardWillShow(info);
            break;
        case Name::DidShow:
            dispatcher->dispatchKeyboardDidShow(info);
            caretRect_ = end;
            caretRect_.origin.y = caretHeight - (caretRect_.origin.y + caretRect_.size.height + kSmallSystemFontSize);
            caretRect_.size.height = 0;
            // The flag changes on DidShow and DidHide only, so a touch that begins while the
            // keyboard is still sliding in does not dismiss it.
            isKeyboardShown_ = true;
            break;
        case Name::WillHide:
            dispatcher->dispatchKeyboardWillHide(info);
            break;
        case Name::DidHide:
            caretRect_ = CGRect{};
            dispatcher->dispatchKeyboardDidHide(info);
            isKeyboardShown_ = false;
            break;
    }
}

void KMEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    (void)duration;  // the view moves at once: nothing animates views here
    kumo::GLView* glView = directorGLView();
    // Negative distances count as 0, which puts the view back at its resting place. A distance of
    // 288 design units at a GL scale of 1.5 is 432 pixels, or 216 points at content scale 2.
    double dis = std::max(distance, 0.0f);
    if (glView != nullptr) {
        dis *= glView->getScaleY();
    }
    // Design pixels back to points at the view's real scale.
    if (contentScaleFactor() > 0) {
        dis /= contentScaleFactor();
    }
    // The shift starts from the resting rectangle, not the current frame, so repeated calls
    // replace one another instead of adding up.
    CGRect moved = originalRect_;
    // The direction away from the keyboard lies on a different frame axis in each orientation: y
    // when upright or upside down, x when sideways. An unknown orientation leaves the frame as it
    // is.
    switch (Orientation::statusBarOrientation()) {
        case Orientation::kPortrait:
            moved.origin.y -= dis;
            break;
        case Orientation::kPortraitUpsideDown:
            moved.origin.y += dis;
            break;
        case Orientation::kLandscapeRight:
            moved.origin.x += dis;
            break;
        case Orientation::kLandscapeLeft:
            moved.origin.x -= dis;
            break;
        default:
            return;
    }
    setFrame(moved);
}

void KMEAGLView::doAnimationWhenAnotherEditBeClicked() {
    // Posts the last WillShow notification again, so observers get the keyboard's frame for a
    // newly chosen edit box although the keyboard itself has not moved. Before the first WillShow
    // there is nothing to post.
    if (keyboardShowNotification_) {
        host::TextInput::shared().post(*keyboardShowNotification_);
    }
}
