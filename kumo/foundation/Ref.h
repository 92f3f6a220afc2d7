#pragma once

#include <cstdint>

namespace kumo {

/// Base of every shared engine object: it lives by an explicit reference count.
/// An owner that keeps the object calls retain and, when it lets go, release; the
/// object deletes itself when the count falls to zero. autorelease hands one future
/// release to the current autorelease pool, which gives it at the next clear.
///
/// Counting is not synchronised: one object is counted on one thread at a time.
class Ref {
public:
    virtual ~Ref();

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    /// Adds one to the count.
    void retain();

    /// Takes one from the count; deletes the object when that brings it to zero.
    void release();

    /// Enters the object into the current autorelease pool, which releases it once
    /// when cleared. The count is unchanged. Returns the object itself.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }

    /// Process-wide number of the object: 1 for the first object ever made, then
    /// one more for each; never reused.
    unsigned int getID() const { return _ID; }

    int getScriptID() const { return _scriptID; }
    void* getScriptObject() const { return _scriptObject; }

protected:
    /// Count 1, a fresh ID, no script proxy.
    Ref();

    std::uint32_t _referenceCount;

public:
    /// Public like the count's accessors so that tables may key by it directly.
    std::uint32_t _ID;
    /// Non-zero when a script engine keeps a proxy for this object.
    std::int32_t _scriptID;
    void* _scriptObject;
};

}  // namespace kumo
