#pragma once

#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/platform/ResolutionPolicy.h"

#include <cstdint>
#include <string>

namespace kumo {

/// The engine's drawing surface: the frame size in pixels, the design resolution the
/// game is written for, and how one is fitted into the other. Platform touches enter
/// the engine here: each finger gets one of five slots, its position is converted into
/// design units, and touch events go out through the director's event dispatcher.
class GLViewProtocol {
public:
    /// The most fingers tracked at once; further fingers are ignored for their whole life.
    static constexpr int MAX_TOUCHES = EventTouch::MAX_TOUCHES;

    GLViewProtocol();
    virtual ~GLViewProtocol();

    GLViewProtocol(const GLViewProtocol&) = delete;
    GLViewProtocol& operator=(const GLViewProtocol&) = delete;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    /// Events arrive through the platform's own callbacks: nothing to poll.
    virtual void pollEvents();

    virtual const Size& getFrameSize() const;
    /// Sets the frame and the design resolution to the same size; recomputes nothing.
    virtual void setFrameSize(float width, float height);

    /// The part of the design space that shows in the frame.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    /// Ignored when a side is 0; otherwise recomputes scales and viewport by the policy.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;

    /// glViewport / glScissor of a rectangle given in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    /// The current scissor box in design points.
    virtual Rect getScissorRect();

    virtual void setViewName(const std::string& viewname);
    const std::string& getViewName() const { return viewName; }

    /// Platform touches: `ids` identify the fingers, `xs`/`ys` are pixels of the frame
    /// with the origin at the top left. Each array holds `num` entries.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    const Rect& getViewPortRect() const { return viewPortRect; }
    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return resolutionPolicy; }

protected:
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    Size screenSize;
    Size designResolutionSize;
    Rect viewPortRect;
    std::string viewName;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    ResolutionPolicy resolutionPolicy = ResolutionPolicy::UNKNOWN;

private:
    /// A platform position in pixels as a design-space point, still y-down.
    Vec2 toDesignPoint(float x, float y) const;
};

}  // namespace kumo
