/*
 * Starts the demo: it makes sure the director has a GL view, fits the design size to the screen,
 * reads the number of extra squares and runs the scene. A missing view, a bad count or a scene
 * that cannot be built is logged and makes the launch return false. Trips to the background stop
 * and restart the director's animation.
 */
#include "SampleAppDelegate.h"

#include "SampleScene.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Application.h"

#include <charconv>
#include <string>

namespace {

// The one application object, registered before the program's entry runs.
SampleAppDelegate s_sharedApplication;

constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 1136;

// The count the --sprites option asks for; -1 when it is not a count.
int requestedSprites() {
    const host::Application* application = host::Application::shared();
    if (application == nullptr) {
        return 0;
    }
    const auto& values = application->options().programValues;
    const auto it = values.find(SampleAppDelegate::kSpritesOption);
    // Without the option there are no extra squares, which is not an error.
    if (it == values.end()) {
        return 0;
    }
    int count = -1;
    const std::string& text = it->second;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    // Refuses text with anything after the number, such as "10k", as well as negative counts and
    // those above kMaxSprites.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || count < 0 ||
        count > SampleAppDelegate::kMaxSprites) {
        return -1;
    }
    return count;
}

}  // namespace

bool SampleAppDelegate::applicationDidFinishLaunching() {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::GLView* glview = director->getOpenGLView();
    // A view set earlier, as AppController does, is used as it is.
    if (glview == nullptr) {
        glview = kumo::GLView::create("My Game");
        if (glview == nullptr) {
            kumo::log("SampleAppDelegate: no GL view can be made");
            return false;
        }
        director->setOpenGLView(glview);
    }
    const kumo::Size frame = glview->getFrameSize();
    // A 768 x 1024 frame gives 0.75 and is shown whole; 640 x 1136 gives about 0.56 and keeps the
    // design's width.
    const bool wide = static_cast<double>(frame.width / frame.height) > 0.74;
    glview->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                    wide ? kumo::ResolutionPolicy::SHOW_ALL : kumo::ResolutionPolicy::FIXED_WIDTH);
    // Uses the window width, so the design size is set first; a width of 640 gives a factor of 1.
    director->setContentScaleFactor(kDesignWidth / director->getWinSize().width);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    const int sprites = requestedSprites();
    if (sprites < 0) {
        kumo::log("SampleAppDelegate: %s wants a count from 0 to %d", kSpritesOption, kMaxSprites);
        return false;
    }
    SampleScene* scene = SampleScene::create(sprites);
    if (scene == nullptr) {
        kumo::log("SampleAppDelegate: the sample scene cannot be built");
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void SampleAppDelegate::applicationDidEnterBackground() { kumo::Director::getInstance()->stopAnimation(); }

void SampleAppDelegate::applicationWillEnterForeground() { kumo::Director::getInstance()->startAnimation(); }
