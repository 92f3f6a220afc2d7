#pragma once
// The commands of one queue, kept in three runs by the sign of their global order.

#include <sys/types.h>

#include <vector>

namespace kumo {

class RenderCommand;

/// Commands with global order below 0, equal to 0 and above 0, in that order. Index i runs
/// through the three runs one after the other. The queue does not own its commands.
class RenderQueue {
public:
    /// Below 0 to the first run, above 0 to the third, anything else (0, NaN) to the second.
    void push_back(RenderCommand* command);
    /// Orders the negative and positive runs by global order (not stably); the zero run
    /// keeps its arrival order.
    void sort();
    ssize_t size() const;
    /// The command at `index`, or null outside 0 to size() - 1.
    RenderCommand* operator[](ssize_t index) const;
    void clear();

private:
    std::vector<RenderCommand*> _queueNegZ;
    std::vector<RenderCommand*> _queue0;
    std::vector<RenderCommand*> _queuePosZ;
};

}  // namespace kumo
