#pragma once

#include <string>
#include <vector>

namespace kumo {

class Ref;

/// Objects waiting for one release each. The pool does not retain what it holds:
/// an entry stands for a release its owner has already promised. Constructing a pool
/// makes it the current pool of the PoolManager; destroying it clears it and takes it
/// off the manager's stack.
class AutoreleasePool {
public:
    explicit AutoreleasePool(std::string name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    /// Appends the object; no retain and no duplicate test, so an object added
    /// twice is released twice.
    void addObject(Ref* object);

    /// Releases every entry once, first added first, until the pool is empty.
    /// Objects autoreleased while the clear runs (from the destructors it sets off)
    /// are released by the same clear.
    void clear();

    /// True while clear is running.
    bool isClearing() const { return _isClearing; }

    bool contains(const Ref* object) const;

    /// Number of entries waiting for their release.
    std::size_t size() const { return _managedObjects.size(); }
    bool empty() const { return _managedObjects.empty(); }

    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
    // The batch that clear is releasing. New entries go to _managedObjects meanwhile,
    // so no walk ever runs over a list that grows; the two lists trade storage, so
    // both keep their reserved room.
    std::vector<Ref*> _releasing;
    bool _isClearing = false;
};

}  // namespace kumo
