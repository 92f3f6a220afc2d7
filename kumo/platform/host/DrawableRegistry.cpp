/*
 * Keeps one process-wide map from a sharegroup and renderbuffer name to the surface behind it,
 * with each operation taking the registry's mutex for its whole length.
 */
#include "kumo/platform/host/DrawableRegistry.h"

#include <map>
#include <mutex>
#include <utility>

namespace host::drawables {
namespace {

using Key = std::pair<const GLSharegroup*, std::uint32_t>;

struct Registry {
    std::mutex mutex;
    std::map<Key, Surface*> links;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

template <typename Pred>
void eraseIf(std::map<Key, Surface*>& links, Pred pred) {
    for (auto it = links.begin(); it != links.end();) {
        // erase() returns the entry after the removed one, so the loop does not step from an
        // invalid iterator.
        it = pred(*it) ? links.erase(it) : std::next(it);
    }
}

}  // namespace

void link(const GLSharegroup* group, std::uint32_t renderbuffer, Surface* surface) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Without this sweep, a surface linked to renderbuffer 5 and then to 7 would be found under
    // both.
    eraseIf(r.links, [surface](const auto& entry) { return entry.second == surface; });
    r.links[{group, renderbuffer}] = surface;
}

void unlink(const GLSharegroup* group, std::uint32_t renderbuffer) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.links.erase({group, renderbuffer});
}

Surface* find(const GLSharegroup* group, std::uint32_t renderbuffer) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.links.find({group, renderbuffer});
    // The pointer outlives the lock and owns nothing, so forgetSurface() has to run before the
    // surface is destroyed.
    return it == r.links.end() ? nullptr : it->second;
}

void forgetSurface(const Surface* surface) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    eraseIf(r.links, [surface](const auto& entry) { return entry.second == surface; });
}

void forgetGroup(const GLSharegroup* group) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    eraseIf(r.links, [group](const auto& entry) { return entry.first.first == group; });
}

}  // namespace host::drawables
