#pragma once

#include "kumo/platform/Application.h"

namespace framebench {

/// The application object of the engine's frame benchmark: the 640x1136 design, one frame
/// every 1/60 s, and the swarm scene the command line asks for.
class FrameBenchDelegate : public kumo::Application {
public:
    static constexpr const char* kSpritesOption = "--sprites";
    static constexpr const char* kPlaceOption = "--place";
    static constexpr const char* kWarmupOption = "--warmup";
    static constexpr const char* kServerPidOption = "--server-pid";
    static constexpr const char* kNodesOption = "--nodes";

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

}  // namespace framebench
