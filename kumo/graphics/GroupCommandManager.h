#pragma once
// Hands out the render-queue ids that group commands draw through.

#include "kumo/foundation/Ref.h"

#include <unordered_map>
#include <vector>

namespace kumo {

class Renderer;

/// Keeps, for every render queue a group command ever asked for, whether a group command
/// holds it now. Free ids are handed out again before a new queue is made; ids are never
/// removed. Both operations take constant time, whatever the number of live groups. Owned
/// by its renderer; group commands retain it too, so a command that outlives the renderer
/// can still give its id back.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    /// A free id (the one given back last), now marked in use; when none is free, a new
    /// queue of the renderer. -1 when the renderer is gone.
    int getGroupID();
    /// Marks the id free again; an id that is not in use is ignored.
    void releaseGroupID(int groupID);

    /// Called by the renderer as it is destroyed: no queue can be made from then on.
    void detachRenderer() { _renderer = nullptr; }

private:
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _freeIDs;
    Renderer* _renderer;
};

}  // namespace kumo
