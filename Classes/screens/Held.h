#pragma once

#include "kumo/foundation/Ref.h"

#include <utility>

/// A reference that keeps its object alive: a dialog's root, panel or button that the scene
/// holds on to after the layer may have let go of it (a share finishing, a shake ending or
/// a second close after the dialog is gone) then reaches a live object, never freed memory.
template <class T>
class Held {
public:
    Held() = default;
    Held(T* object) : _object(object) { retain(); }  // NOLINT: reads like the plain pointer it replaces
    Held(const Held& other) : _object(other._object) { retain(); }
    Held(Held&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ~Held() { release(); }

    Held& operator=(T* object) {
        if (object != _object) {
            T* old = _object;
            _object = object;
            retain();
            if (old != nullptr) {
                old->release();
            }
        }
        return *this;
    }
    Held& operator=(const Held& other) { return *this = other._object; }
    Held& operator=(Held&& other) noexcept {
        if (this != &other) {
            release();
            _object = std::exchange(other._object, nullptr);
        }
        return *this;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    operator T*() const { return _object; }  // NOLINT: passes where a plain pointer is taken
    explicit operator bool() const { return _object != nullptr; }

    /// Lets go of the object when it is this one.
    void forget(const kumo::Ref* object) {
        if (object != nullptr && object == _object) {
            *this = nullptr;
        }
    }

private:
    void retain() {
        if (_object != nullptr) {
            _object->retain();
        }
    }
    void release() {
        if (_object != nullptr) {
            std::exchange(_object, nullptr)->release();
        }
    }

    T* _object = nullptr;
};
