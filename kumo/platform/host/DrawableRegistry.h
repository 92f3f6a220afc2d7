#pragma once
// Which surface backs which colour renderbuffer. Renderbuffers are shared by every context of
// a sharegroup, so the link is kept per group and GL name. Internal to the host layer.

#include <cstdint>

namespace host {

class Surface;
class GLSharegroup;

namespace drawables {

/// `surface` now backs `renderbuffer` of `group`; a surface backs one renderbuffer at a time.
void link(const GLSharegroup* group, std::uint32_t renderbuffer, Surface* surface);
/// Forgets what backs `renderbuffer` of `group`.
void unlink(const GLSharegroup* group, std::uint32_t renderbuffer);
/// The surface backing `renderbuffer` of `group`, or null.
Surface* find(const GLSharegroup* group, std::uint32_t renderbuffer);
/// Forgets every link of a surface that goes away.
void forgetSurface(const Surface* surface);
/// Forgets every link of a sharegroup that goes away.
void forgetGroup(const GLSharegroup* group);

}  // namespace drawables
}  // namespace host
