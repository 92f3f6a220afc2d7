#pragma once

namespace studio {

/// Points a field that holds a reference at `value`: the new object is retained before
/// the old one is released, so setting the object the field already holds is safe.
template <typename T>
void setRetained(T*& field, T* value) {
    if (field == value) {
        return;
    }
    if (value != nullptr) {
        value->retain();
    }
    T* old = field;
    field = value;
    if (old != nullptr) {
        old->release();
    }
}

}  // namespace studio
