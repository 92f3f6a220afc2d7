// The engine's frame benchmark: the platform's application controller over the host layer
// (a window, or headless), running the swarm scene. scripts/bench-app runs it beside the
// raw-GL floor and compares the two.

#include "AppController.h"
#include "bench/frame/FrameBenchDelegate.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/platform/host/Application.h"

#include <memory>

int main(int argc, char* argv[]) {
    using framebench::FrameBenchDelegate;
    int status = 0;
    {
        kumo::AutoreleasePool pool("main");
        status = host::Application::main(
            argc, argv, [] { return std::make_unique<AppController>(); },
            {{FrameBenchDelegate::kSpritesOption, "N", "N moving and turning sprites (default 0: an empty frame)"},
             {FrameBenchDelegate::kPlaceOption, "on|off", "the sprites move in the window, or beside it"},
             {FrameBenchDelegate::kNodesOption, "sprites|batch",
              "the sprites are drawn each on its own, or by sprite batch nodes (default sprites)"},
             {FrameBenchDelegate::kWarmupOption, "N", "frames before the X server's CPU time counts (30)"},
             {FrameBenchDelegate::kServerPidOption, "PID", "log the CPU time PID (the X server) spends a frame"}});
    }
    return status;
}
