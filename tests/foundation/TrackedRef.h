#pragma once
// Test objects that report their destruction, for checking who released what.

#include "kumo/foundation/Ref.h"

#include <functional>
#include <utility>
#include <vector>

namespace kumo::test {

/// Counts its destructions in a counter the test owns, and can run an action from
/// its destructor (to autorelease or release other objects at that moment).
class TrackedRef : public Ref {
public:
    explicit TrackedRef(int* destroyed = nullptr, std::vector<unsigned>* order = nullptr)
        : _destroyed(destroyed), _order(order) {}

    ~TrackedRef() override {
        if (_destroyed != nullptr) {
            ++*_destroyed;
        }
        if (_order != nullptr) {
            _order->push_back(getID());
        }
        if (_onDestroy) {
            _onDestroy();
        }
    }

    void onDestroy(std::function<void()> action) { _onDestroy = std::move(action); }

private:
    int* _destroyed;
    std::vector<unsigned>* _order;
    std::function<void()> _onDestroy;
};

}  // namespace kumo::test
