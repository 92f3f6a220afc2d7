#pragma once

#include <vector>

namespace kumo {

class AutoreleasePool;
class Ref;

/// The process-wide stack of autorelease pools; the top is the current pool.
/// Created on first use with one pool, "kumo autorelease pool", which stays the
/// current pool for the life of the manager. The manager owns the pools on its stack.
/// Main thread only.
class PoolManager {
public:
    static PoolManager* getInstance();

    /// Deletes every pool, top first (each clear releases its objects), then the
    /// manager. A later getInstance makes a fresh manager and pool.
    static void destroyInstance();

    /// The top of the stack.
    AutoreleasePool* getCurrentPool() const;

    /// True when any pool on the stack holds the object.
    bool isObjectInPools(const Ref* object) const;

    /// Called by a pool's constructor.
    void push(AutoreleasePool* pool);

    /// Called by a pool's destructor: takes the pool off the stack.
    void pop(AutoreleasePool* pool);

    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

private:
    PoolManager();
    ~PoolManager();

    std::vector<AutoreleasePool*> _releasePoolStack;

    static PoolManager* s_singleInstance;

    // A pool outliving the manager must not bring it back to life.
    friend class AutoreleasePool;
};

}  // namespace kumo
