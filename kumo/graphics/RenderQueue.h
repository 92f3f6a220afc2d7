#pragma once
// The commands of one queue, kept in three runs by the sign of their global order.

#include "kumo/graphics/RenderCommand.h"

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace kumo {

/// Commands with global order below 0, equal to 0 and above 0, in that order. Index i runs
/// through the three runs one after the other. The queue does not own its commands.
class RenderQueue {
public:
    /// Where the quads of a quad command were put, moved to world space, and the material it
    /// had, as it was queued (see Renderer::addCommand); `first` is -1 for a command queued
    /// as it is.
    ///
    /// One-quad commands of one batchable material (a scene full of sprites) whose quads lie
    /// one after another are also kept as a run: the first entry's `run` counts the entries
    /// of the run, itself included, so that drawing can take them all in one step. Other
    /// entries have 1. Only in the zero run, the one never sorted. A run is drawn with its
    /// first entry's material, as equal material ids are.
    struct StagedQuads {
        ssize_t first = -1;
        ssize_t count = 0;
        std::uint32_t materialID = 0;
        std::int32_t run = 1;
        // The renderer's record of the texture, blend pair and program state (and, for a
        // program that reads it, the model-view matrix) to draw with; -1 when not staged.
        std::int32_t material = -1;
    };

    // The per-command operations are inline: a big scene calls them for every sprite.

    /// Below 0 to the first run, above 0 to the third, anything else (0, NaN) to the second.
    void push_back(RenderCommand* command) {
        std::vector<Entry>& run = runOf(command);
        if (&run == &_queue0) {
            _runStart = -1;
        }
        run.push_back({command, StagedQuads{}});
    }
    /// Queues a quad command whose quads are already in world space: in the run it continues,
    /// if any (see StagedQuads), else as an entry of its own with its own material.
    void pushStaged(RenderCommand* command, const StagedQuads& staged) {
        if (!joinStaged(command, staged)) {
            startStaged(command, staged);
        }
    }
    /// The first half of pushStaged: adds the command to the run it continues, if any; it is
    /// then drawn with the run's material and needs none of its own. False when it continues
    /// none.
    bool joinStaged(RenderCommand* command, const StagedQuads& staged) {
        if (_runStart < 0 || staged.count != 1 || &runOf(command) != &_queue0) {
            return false;
        }
        StagedQuads& start = _queue0[static_cast<std::size_t>(_runStart)].staged;
        // A run's material id is never 0.
        if (start.materialID != staged.materialID || start.first + start.run != staged.first ||
            start.run == std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        ++start.run;
        _queue0.push_back({command, StagedQuads{staged.first, 1, staged.materialID, 1, start.material}});
        return true;
    }
    /// The second half: an entry of its own, which may start a run.
    void startStaged(RenderCommand* command, const StagedQuads& staged) {
        std::vector<Entry>& run = runOf(command);
        if (&run != &_queue0) {
            run.push_back({command, staged});
            return;
        }
        const bool joinable = staged.count == 1 && staged.materialID != 0;
        _runStart = joinable ? count(_queue0) : -1;
        _queue0.push_back({command, StagedQuads{staged.first, staged.count, staged.materialID, 1, staged.material}});
    }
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
    // The zero run's entry that starts the run the next one-quad command may join, or -1.
    ssize_t _runStart = -1;
};

}  // namespace kumo
