#include "kumo/graphics/RenderQueue.h"

#include "kumo/graphics/RenderCommand.h"

#include <algorithm>

namespace kumo {
namespace {

bool globalOrderLess(const RenderCommand* a, const RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}

ssize_t count(const std::vector<RenderCommand*>& run) {
    return static_cast<ssize_t>(run.size());
}

}  // namespace

void RenderQueue::push_back(RenderCommand* command) {
    const float order = command->getGlobalOrder();
    if (order < 0) {
        _queueNegZ.push_back(command);
    } else if (order > 0) {
        _queuePosZ.push_back(command);
    } else {
        _queue0.push_back(command);
    }
}

void RenderQueue::sort() {
    std::sort(_queueNegZ.begin(), _queueNegZ.end(), globalOrderLess);
    std::sort(_queuePosZ.begin(), _queuePosZ.end(), globalOrderLess);
}

ssize_t RenderQueue::size() const {
    return count(_queueNegZ) + count(_queue0) + count(_queuePosZ);
}

RenderCommand* RenderQueue::operator[](ssize_t index) const {
    if (index < 0) {
        return nullptr;
    }
    if (index < count(_queueNegZ)) {
        return _queueNegZ[static_cast<std::size_t>(index)];
    }
    index -= count(_queueNegZ);
    if (index < count(_queue0)) {
        return _queue0[static_cast<std::size_t>(index)];
    }
    index -= count(_queue0);
    if (index < count(_queuePosZ)) {
        return _queuePosZ[static_cast<std::size_t>(index)];
    }
    return nullptr;
}

void RenderQueue::clear() {
    _queueNegZ.clear();
    _queue0.clear();
    _queuePosZ.clear();
}

}  // namespace kumo
