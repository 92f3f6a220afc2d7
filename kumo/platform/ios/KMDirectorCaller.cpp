/*
 * Drives the director from a display link. Starting the loop or changing the animation interval
 * throws the old link away and makes a new one, so at most one is held here at a time. Each tick
 * enters doCaller, which needs a GL view with a context before it lets the director run a frame.
 */
#include "kumo/platform/ios/KMDirectorCaller.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/DisplayLink.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/ios/KMEAGLView.h"

#include <cmath>
#include <limits>

namespace {

KMDirectorCaller* s_sharedDirectorCaller = nullptr;

}  // namespace

KMDirectorCaller* KMDirectorCaller::sharedDirectorCaller() {
    if (s_sharedDirectorCaller == nullptr) {
        s_sharedDirectorCaller = new KMDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

void KMDirectorCaller::destroy() {
    if (s_sharedDirectorCaller != nullptr) {
        // Stopping comes first because the link's callback captures the caller that is about to be
        // deleted.
        s_sharedDirectorCaller->stopMainLoop();
        delete s_sharedDirectorCaller;
        s_sharedDirectorCaller = nullptr;
    }
}

KMDirectorCaller::~KMDirectorCaller() { stopMainLoop(); }

void KMDirectorCaller::startMainLoop() {
    stopMainLoop();
    createDisplayLink();
}

void KMDirectorCaller::stopMainLoop() {
    if (displayLink_) {
        // Resetting the pointer alone would not end the ticks, since the run loop shares ownership
        // of the link; invalidate does. A second stop finds no link and does nothing.
        displayLink_->invalidate();
        displayLink_.reset();
    }
}

void KMDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    // Truncated, as the frame interval is a whole number of refreshes; intervals that do
    // not fit an int (or are not numbers) are clamped instead of overflowing.
    const double refreshes = seconds * host::DisplayLink::kRefreshRate;
    // At 60 refreshes a second, 0.05 seconds gives 3 and 0.04 gives 2.4, cut to 2. The negated
    // comparison also catches NaN, which becomes 1 like zero and negative intervals.
    if (!(refreshes >= 1)) {
        interval_ = 1;
    } else if (refreshes >= static_cast<double>(std::numeric_limits<int>::max())) {
        interval_ = std::numeric_limits<int>::max();
    } else {
        interval_ = static_cast<int>(refreshes);
    }
    // A link is created even if none was running, so setting the interval also starts the loop.
    createDisplayLink();
}

void KMDirectorCaller::createDisplayLink() {
    displayLink_ = host::DisplayLink::create([this](host::DisplayLink& link) { doCaller(link); });
    // The interval is read only here: a value given to setInterval takes effect when the next link
    // is created.
    displayLink_->setFrameInterval(interval_);
    displayLink_->addToRunLoop(host::RunLoop::main());
}

void KMDirectorCaller::doCaller(host::DisplayLink& displayLink) {
    (void)displayLink;
    kumo::Director* director = kumo::Director::getInstance();
    kumo::GLView* glView = director->getOpenGLView();
    auto* eaglView = glView != nullptr ? dynamic_cast<KMEAGLView*>(glView->getEAGLView()) : nullptr;
    if (eaglView == nullptr || eaglView->context() == nullptr) {
        // A frame without a surface would draw into no context at all.
        if (!reportedMissingView_) {
            kumo::log("KMDirectorCaller: the director has no GL view to draw into; frames are skipped");
            reportedMissingView_ = true;
        }
        return;
    }
    // Cleared once a view is found, so a later loss of the view is logged again, once rather than
    // on every tick.
    reportedMissingView_ = false;
    host::GLContext::setCurrent(eaglView->context());
    director->mainLoop();
}
