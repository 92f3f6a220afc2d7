#pragma once

#include "kumo/foundation/Ref.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace kumo {

/// Pointers to Ref-derived classes, the only element type the retaining containers take.
template <typename T>
concept RefPointer = std::is_pointer_v<T> && std::is_base_of_v<Ref, std::remove_cv_t<std::remove_pointer_t<T>>>;

/// An ordered array that owns a reference to each element: adding retains, removing
/// releases, and clearing or destroying releases every element. A copy retains every
/// element again. Elements are never null.
///
/// The element type is checked in the constructors and destructor rather than on the
/// class, so a class may hold a Vector of itself (a node's children) while incomplete.
///
/// An element is released only after it has left the array, so a destructor that this
/// sets off sees the array without it.
template <typename T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() { static_assert(RefPointer<T>, "Vector holds pointers to Ref-derived objects"); }

    explicit Vector(std::ptrdiff_t capacity) : Vector() { reserve(capacity); }

    Vector(std::initializer_list<T> objects) : Vector() {
        _data.reserve(objects.size());
        for (T object : objects) {
            pushBack(object);
        }
    }

    ~Vector() {
        static_assert(RefPointer<T>, "Vector holds pointers to Ref-derived objects");
        clear();
    }

    Vector(const Vector& other) : Vector() {
        _data = other._data;
        retainAll(_data);
    }

    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Retain the new elements before letting the old ones go: they may overlap.
            std::vector<T> old = std::move(_data);
            _data = other._data;
            retainAll(_data);
            releaseAll(old);
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> old = std::move(_data);
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    // Capacity

    void reserve(std::ptrdiff_t capacity) {
        if (capacity > 0) {
            _data.reserve(static_cast<std::size_t>(capacity));
        }
    }
    std::ptrdiff_t capacity() const { return static_cast<std::ptrdiff_t>(_data.capacity()); }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Access

    T at(std::ptrdiff_t index) const {
        assert(index >= 0 && index < size() && "Vector index out of range");
        return _data[static_cast<std::size_t>(index)];
    }
    T front() const {
        assert(!empty());
        return _data.front();
    }
    T back() const {
        assert(!empty());
        return _data.back();
    }

    /// Index of the first occurrence, or -1.
    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<std::ptrdiff_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    /// Same size and the same objects in the same order.
    bool operator==(const Vector& other) const { return _data == other._data; }
    bool equals(const Vector& other) const { return *this == other; }

    // Adding

    void pushBack(T object) {
        assert(object != nullptr && "Vector takes no null element");
        _data.push_back(object);
        object->retain();
    }

    /// Appends every element of another vector (which may be this one), in order.
    void pushBack(const Vector& other) {
        const std::size_t count = other._data.size();
        _data.reserve(_data.size() + count);
        for (std::size_t i = 0; i < count; ++i) {
            pushBack(other._data[i]);
        }
    }

    void insert(std::ptrdiff_t index, T object) {
        assert(index >= 0 && index <= size() && "Vector index out of range");
        assert(object != nullptr && "Vector takes no null element");
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    // Removing

    void popBack() {
        assert(!empty() && "popBack on an empty Vector");
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    /// Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        std::size_t removed = 0;
        if (removeAll) {
            removed = std::erase(_data, object);
        } else if (auto it = std::find(_data.begin(), _data.end(), object); it != _data.end()) {
            _data.erase(it);
            removed = 1;
        }
        for (std::size_t i = 0; i < removed; ++i) {
            object->release();
        }
    }

    /// Returns the iterator to the element after the removed one.
    iterator erase(const_iterator position) {
        assert(position >= _data.cbegin() && position < _data.cend());
        T object = *position;
        iterator next = _data.erase(position);
        // A destructor that changes this vector makes `next` stale; callers that walk
        // while erasing keep their elements alive themselves.
        object->release();
        return next;
    }

    iterator erase(const_iterator first, const_iterator last) {
        std::vector<T> removed(first, last);
        const auto offset = first - _data.cbegin();
        _data.erase(first, last);
        releaseAll(removed);
        return _data.begin() + offset;
    }

    iterator erase(std::ptrdiff_t index) {
        assert(index >= 0 && index < size() && "Vector index out of range");
        return erase(_data.cbegin() + index);
    }

    /// Releases every element; the capacity is kept.
    void clear() {
        std::vector<T> old;
        old.swap(_data);
        releaseAll(old);
        if (_data.empty()) {
            old.clear();
            _data.swap(old);
        }
    }

    // Rearranging

    /// Puts object at index in place of the element there, which is released.
    void replace(std::ptrdiff_t index, T object) {
        assert(index >= 0 && index < size() && "Vector index out of range");
        assert(object != nullptr && "Vector takes no null element");
        object->retain();
        T old = std::exchange(_data[static_cast<std::size_t>(index)], object);
        old->release();
    }

    /// Exchanges the places of two elements (first occurrences); both must be present.
    void swap(T object1, T object2) {
        const std::ptrdiff_t index1 = getIndex(object1);
        const std::ptrdiff_t index2 = getIndex(object2);
        assert(index1 >= 0 && index2 >= 0 && "swap of an object not in the Vector");
        swap(index1, index2);
    }

    void swap(std::ptrdiff_t index1, std::ptrdiff_t index2) {
        assert(index1 >= 0 && index1 < size() && index2 >= 0 && index2 < size());
        std::swap(_data[static_cast<std::size_t>(index1)], _data[static_cast<std::size_t>(index2)]);
    }

    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Walking

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }
    const_reverse_iterator crbegin() const { return _data.crbegin(); }
    const_reverse_iterator crend() const { return _data.crend(); }

private:
    static void retainAll(const std::vector<T>& objects) {
        for (T object : objects) {
            object->retain();
        }
    }
    static void releaseAll(const std::vector<T>& objects) {
        for (T object : objects) {
            object->release();
        }
    }

    std::vector<T> _data;
};

}  // namespace kumo
