/*
 * Wraps a kmArray in a reference-counted object, leaving retaining, growing and releasing to the
 * kmArray functions. The constructor leaves data null, so initWithCapacity must run before any
 * other method; the factories do this and then autorelease the result. Copying goes through clone,
 * which builds a second array from copies of the members.
 */
#include "kumo/scene/nodes/Array.h"

#include <algorithm>
#include <cassert>

namespace kumo {

namespace {
constexpr std::ptrdiff_t kDefaultCapacity = 7;
}

__Array* __Array::create() {
    return createWithCapacity(kDefaultCapacity);
}

__Array* __Array::createWithCapacity(std::ptrdiff_t capacity) {
    auto* array = new __Array();
    if (!array->initWithCapacity(capacity)) {
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

bool __Array::initWithCapacity(std::ptrdiff_t capacity) {
    // Frees the storage of an earlier call, releasing its members; on the first call data is null
    // and nothing happens.
    kmArrayFree(data);
    data = kmArrayNew(capacity);
    return true;
}

__Array::~__Array() {
    kmArrayFree(data);
}

void __Array::addObject(Ref* object) {
    kmArrayAppendObjectWithResize(data, object);
}

void __Array::addObjectsFromArray(const __Array* other) {
    kmArrayAppendArrayWithResize(data, other->data);
}

void __Array::removeObjectsInArray(const __Array* other) {
    kmArrayRemoveArray(data, other->data);
}

void __Array::removeObject(Ref* object, bool releaseObj) {
    kmArrayRemoveObject(data, object, releaseObj);
}

void __Array::removeAllObjects() {
    kmArrayRemoveAllObjects(data);
}

Ref* __Array::getObjectAtIndex(std::ptrdiff_t index) const {
    assert(index >= 0 && index < data->num && "__Array index out of range");
    return data->arr[index];
}

std::ptrdiff_t __Array::getIndexOfObject(const Ref* object) const {
    return kmArrayGetIndexOfObject(data, object);
}

bool __Array::containsObject(const Ref* object) const {
    return kmArrayContainsObject(data, object);
}

__Array* __Array::clone() const {
    // At least 1, because a capacity of 0 would be taken as a request for the default 7.
    __Array* copy = createWithCapacity(std::max<std::ptrdiff_t>(1, count()));
    for (Ref* member : *this) {
        if (member == nullptr) {
            break;
        }
        const auto* clonable = dynamic_cast<const Clonable*>(member);
        if (clonable == nullptr) {
            continue;
        }
        Clonable* memberCopy = clonable->clone();
        // A null copy also fails this cast and falls to the else branch, where deleting null does
        // nothing.
        if (Ref* ref = dynamic_cast<Ref*>(memberCopy)) {
            copy->addObject(ref);
        } else {
            // A copy that is no Ref cannot be pooled; nobody else will ever free it.
            delete memberCopy;
        }
    }
    return copy;
}

}  // namespace kumo
