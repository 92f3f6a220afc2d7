#pragma once

#include "bench/frame/ServerCpu.h"
#include "bench/frame/Swarm.h"

#include "kumo/scene/nodes/Scene.h"

#include <cstdint>
#include <vector>

namespace kumo {
class Sprite;
}  // namespace kumo

namespace framebench {

/// The swarm as engine sprites, all children of one layer (or of batch nodes on it), moved
/// and turned in the scene's per-frame update. With no sprites the frame is empty: the clear and the present.
class SwarmScene : public kumo::Scene {
public:
    struct Settings {
        int sprites = 0;
        bool offWindow = false;
        /// Children of sprite batch nodes (as many as their atlases need), not of the layer.
        bool batched = false;
        /// Frames before the X server's CPU time starts to count, and frames in all.
        std::int64_t warmup = 30;
        std::int64_t frames = 0;
        long serverPid = 0;
    };

    static SwarmScene* create(const Settings& settings);

    void update(float delta) override;

protected:
    SwarmScene() = default;
    bool initWithSettings(const Settings& settings);

private:
    Settings _settings;
    std::vector<Mover> _movers;
    std::vector<kumo::Sprite*> _sprites;  // children of the layer
    ServerCpu _serverCpu{0};
    std::int64_t _frame = 0;
};

}  // namespace framebench
