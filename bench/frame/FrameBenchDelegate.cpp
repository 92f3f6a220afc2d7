/*
 * Turns the command line options held by the host application into SwarmScene::Settings and starts
 * that scene on the director. The helpers look values up by name and report an absent one as a
 * default, so applicationDidFinishLaunching can check the whole set in one place before it builds
 * anything. If the view, an option or the scene fails, it logs a line and returns false without
 * running a scene. After that the scene's own update does the work of each frame.
 */
#include "bench/frame/FrameBenchDelegate.h"

#include "bench/frame/SwarmScene.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Application.h"

#include <charconv>
#include <string>

namespace framebench {

namespace {

// The one application object, registered before the program's entry runs.
FrameBenchDelegate s_sharedApplication;

// The whole number the option holds, `fallback` when it is absent, -1 when it is no number.
long long optionNumber(const char* name, long long fallback) {
    // With no host application the option counts as absent.
    const host::Application* application = host::Application::shared();
    if (application == nullptr) {
        return fallback;
    }
    const auto& values = application->options().programValues;
    const auto it = values.find(name);
    if (it == values.end()) {
        return fallback;
    }
    long long value = -1;
    const std::string& text = it->second;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text must be used up to its end: "", "12x" and "-5" all give -1. Callers can thus find a
    // bad value with a single test for below zero.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0 ? value : -1;
}

// Empty when the option is absent, which the caller takes as the default choice.
std::string optionText(const char* name) {
    const host::Application* application = host::Application::shared();
    if (application == nullptr) {
        return {};
    }
    const auto& values = application->options().programValues;
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
}

}  // namespace

bool FrameBenchDelegate::applicationDidFinishLaunching() {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::GLView* glview = director->getOpenGLView();
    if (glview == nullptr) {
        kumo::log("frame bench: no GL view");
        return false;
    }
    glview->setDesignResolutionSize(kWidth, kHeight, kumo::ResolutionPolicy::FIXED_WIDTH);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    SwarmScene::Settings settings;
    const long long sprites = optionNumber(kSpritesOption, 0);
    const long long warmup = optionNumber(kWarmupOption, 30);
    const long long serverPid = optionNumber(kServerPidOption, 0);
    const std::string place = optionText(kPlaceOption);
    const std::string nodes = optionText(kNodesOption);
    // The sprite limit equals the floor's, so both programs accept the same swarm sizes, and the
    // value fits the int it is cast to below.
    if (sprites < 0 || sprites > 1000000 || warmup < 0 || serverPid < 0 ||
        (!place.empty() && place != "on" && place != "off") ||
        (!nodes.empty() && nodes != "sprites" && nodes != "batch")) {
        kumo::log("frame bench: --sprites 0..1000000, --place on|off, --nodes sprites|batch, --warmup N, "
                  "--server-pid PID");
        return false;
    }
    // An absent option compares unequal, so sprites hang on the layer and stay in the window by
    // default.
    settings.batched = nodes == "batch";
    settings.sprites = static_cast<int>(sprites);
    settings.offWindow = place == "off";
    settings.warmup = warmup;
    settings.serverPid = static_cast<long>(serverPid);
    if (const host::Application* application = host::Application::shared()) {
        // The frame count is the host's own option. Left at 0, SwarmScene's measured span comes
        // out negative, and it logs no server CPU time.
        settings.frames = static_cast<std::int64_t>(application->options().frames.value_or(0));
    }
    // The scene comes back autoreleased, so it is handed to the director in this same call.
    SwarmScene* scene = SwarmScene::create(settings);
    if (scene == nullptr) {
        kumo::log("frame bench: the scene cannot be built");
        return false;
    }
    director->runWithScene(scene);
    return true;
}

}  // namespace framebench
