#pragma once
// The commands of one queue, kept in three runs by the sign of their global order.

#include "kumo/graphics/RenderCommand.h"

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace kumo {

/// Commands with global order below 0, equal to 0 and above 0, in that order. Index i runs
/// through the three runs one after the other. The queue does not own its commands.
class RenderQueue {
public:
    /// Where the quads of a quad command were put, moved to world space, as it was queued
    /// (see Renderer::addCommand); `first` is -1 for a command queued as it is.
    struct StagedQuads {
        ssize_t first = -1;
        ssize_t count = 0;
        std::uint32_t materialID = 0;
    };

    // The per-command operations are inline: a big scene calls them for every sprite.

    /// Below 0 to the first run, above 0 to the third, anything else (0, NaN) to the second.
    void push_back(RenderCommand* command) { runOf(command).push_back({command, StagedQuads{}}); }
    /// The same for a quad command whose quads are already in world space.
    void pushStaged(RenderCommand* command, const StagedQuads& staged) { runOf(command).push_back({command, staged}); }
    /// Orders the negative and positive runs by global order (not stably); the zero run
    /// keeps its arrival order.
    void sort();
    ssize_t size() const { return count(_queueNegZ) + count(_queue0) + count(_queuePosZ); }
    /// The command at `index`, or null outside 0 to size() - 1.
    RenderCommand* operator[](ssize_t index) const {
        const Entry* found = entry(index);
        return found != nullptr ? found->command : nullptr;
    }
    /// The staged quads of the command at `index`, or null when it was queued as it is.
    const StagedQuads* stagedAt(ssize_t index) const {
        const Entry* found = entry(index);
        return found != nullptr && found->staged.first >= 0 ? &found->staged : nullptr;
    }
    void clear();

private:
    struct Entry {
        RenderCommand* command;
        StagedQuads staged;
    };

    static ssize_t count(const std::vector<Entry>& run) { return static_cast<ssize_t>(run.size()); }

    std::vector<Entry>& runOf(const RenderCommand* command) {
        const float order = command->getGlobalOrder();
        if (order < 0) {
            return _queueNegZ;
        }
        return order > 0 ? _queuePosZ : _queue0;
    }

    const Entry* entry(ssize_t index) const {
        if (index < 0) {
            return nullptr;
        }
        if (index < count(_queueNegZ)) {
            return &_queueNegZ[static_cast<std::size_t>(index)];
        }
        index -= count(_queueNegZ);
        if (index < count(_queue0)) {
            return &_queue0[static_cast<std::size_t>(index)];
        }
        index -= count(_queue0);
        if (index < count(_queuePosZ)) {
            return &_queuePosZ[static_cast<std::size_t>(index)];
        }
        return nullptr;
    }

    std::vector<Entry> _queueNegZ;
    std::vector<Entry> _queue0;
    std::vector<Entry> _queuePosZ;
};

}  // namespace kumo
