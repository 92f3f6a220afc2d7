#pragma once

#include "kumo/foundation/Vector.h"

#include <cassert>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kumo {

/// A hash map that owns a reference to each value: inserting retains (after the key's
/// previous value is released), erasing releases, and clearing or destroying releases
/// every value. A copy retains every value again. Values are never null.
///
/// A value is released only after it has left the map, so a destructor that this sets
/// off sees the map without it.
template <typename K, typename V>
class Map {
public:
    using Storage = std::unordered_map<K, V>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() { static_assert(RefPointer<V>, "Map holds pointers to Ref-derived objects"); }

    explicit Map(std::ptrdiff_t capacity) : Map() { reserve(capacity); }

    ~Map() {
        static_assert(RefPointer<V>, "Map holds pointers to Ref-derived objects");
        clear();
    }

    Map(const Map& other) : Map() {
        _data = other._data;
        retainAll(_data);
    }

    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            Storage old = std::move(_data);
            _data = other._data;
            retainAll(_data);
            releaseAll(old);
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Storage old = std::move(_data);
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    void reserve(std::ptrdiff_t capacity) {
        if (capacity > 0) {
            _data.reserve(static_cast<std::size_t>(capacity));
        }
    }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    /// Every key, in no particular order.
    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }

    /// The keys under which the object is held, in no particular order.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }

    /// The value under the key, or null.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    /// Stores object under the key. What the key held is released; the new object is
    /// retained first, so re-inserting the value a key already holds is safe.
    void insert(const K& key, V object) {
        assert(object != nullptr && "Map takes no null value");
        object->retain();
        auto [it, inserted] = _data.try_emplace(key, object);
        if (!inserted) {
            V old = std::exchange(it->second, object);
            old->release();
        }
    }

    /// Returns the iterator to the entry after the removed one.
    iterator erase(const_iterator position) {
        assert(position != _data.cend());
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }

    /// Removes the key's entry; returns how many entries went (0 or 1).
    std::size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        erase(const_iterator(it));
        return 1;
    }

    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) {
            erase(key);
        }
    }

    /// Releases every value.
    void clear() {
        Storage old;
        old.swap(_data);
        releaseAll(old);
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

private:
    static void retainAll(const Storage& entries) {
        for (const auto& entry : entries) {
            entry.second->retain();
        }
    }
    static void releaseAll(const Storage& entries) {
        for (const auto& entry : entries) {
            entry.second->release();
        }
    }

    Storage _data;
};

}  // namespace kumo
