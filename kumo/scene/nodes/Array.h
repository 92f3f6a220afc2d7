#pragma once

#include "kumo/foundation/Clonable.h"
#include "kumo/foundation/Ref.h"
#include "kumo/scene/nodes/CArray.h"

#include <cstddef>

namespace kumo {

/// The legacy retaining array of objects, kept for the notification centre's observer
/// list: members stay in order and are retained while they are in it.
class __Array : public Ref, public Clonable {
public:
    /// An empty array with room for 7 members, autoreleased.
    static __Array* create();

    /// An empty array with room for capacity members (7 when 0), autoreleased.
    static __Array* createWithCapacity(std::ptrdiff_t capacity);

    ~__Array() override;

    /// Appends and retains; the room doubles until the object fits.
    void addObject(Ref* object);

    /// Appends (retaining) every member of other, in order.
    void addObjectsFromArray(const __Array* other);

    /// Removes (releasing) the first occurrence here of each member of other.
    void removeObjectsInArray(const __Array* other);

    /// Removes the first occurrence of the object, releasing it when releaseObj is set.
    void removeObject(Ref* object, bool releaseObj = true);

    /// Releases every member.
    void removeAllObjects();

    std::ptrdiff_t count() const { return data->num; }
    std::ptrdiff_t capacity() const { return data->max; }

    Ref* getObjectAtIndex(std::ptrdiff_t index) const;

    /// Index of the first occurrence, or -1.
    std::ptrdiff_t getIndexOfObject(const Ref* object) const;
    bool containsObject(const Ref* object) const;

    /// A new autoreleased array holding, in order, a clone of each member that can
    /// clone itself into a Ref; other members are left out. The copy ends at a null
    /// member.
    __Array* clone() const override;

    /// The members in order, for walking: valid until the array changes.
    Ref* const* begin() const { return data->arr; }
    Ref* const* end() const { return data->arr + data->num; }

    /// The members, retained.
    kmArray* data = nullptr;

protected:
    __Array() = default;

    /// Makes room for capacity members.
    bool initWithCapacity(std::ptrdiff_t capacity);
};

}  // namespace kumo
