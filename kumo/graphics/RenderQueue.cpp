/*
 * Sorts a queue's signed runs before drawing and empties it afterwards.
 */
#include "kumo/graphics/RenderQueue.h"

#include <algorithm>

namespace kumo {

void RenderQueue::sort() {
    const auto orderLess = [](const Entry& a, const Entry& b) {
        return a.command->getGlobalOrder() < b.command->getGlobalOrder();
    };
    std::sort(_queueNegZ.begin(), _queueNegZ.end(), orderLess);
    std::sort(_queuePosZ.begin(), _queuePosZ.end(), orderLess);
}

void RenderQueue::clear() {
    _queueNegZ.clear();
    _queue0.clear();
    _queuePosZ.clear();
    // The old index would point into the emptied zero run, where joinStaged would read.
    _runStart = -1;
}

}  // namespace kumo
