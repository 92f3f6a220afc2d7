/*
 * Keeps the size, format and last presented picture of a drawable, and remembers which surface
 * stands for the screen. createForScreen() registers the surface it makes through a plain pointer
 * that owns nothing, and the destructor takes it back.
 */
#include "kumo/platform/host/Surface.h"

#include "kumo/platform/host/DrawableRegistry.h"
#include "kumo/platform/host/Window.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace host {

std::uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    // Four bytes a pixel, row by row: in a picture 4 wide, (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    // Computed in size_t so large pictures don't overflow int.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) * 4;
    // The buffer can be shorter than width and height promise.
    if (at + 4 > rgba.size()) {
        return 0;
    }
    return (std::uint32_t{rgba[at]} << 24) | (std::uint32_t{rgba[at + 1]} << 16) |
           (std::uint32_t{rgba[at + 2]} << 8) | std::uint32_t{rgba[at + 3]};
}

namespace {

Surface* g_screenSurface = nullptr;

}  // namespace

Surface::Surface(int pixelWidth, int pixelHeight, ColorFormat format)
    : width_(std::max(pixelWidth, 0)), height_(std::max(pixelHeight, 0)), colorFormat_(format) {}

Surface::Surface(Window& window, int pixelWidth, int pixelHeight, ColorFormat format)
    : kind_(Kind::Window),
      window_(&window),
      keepsFrames_(false),
      width_(std::max(pixelWidth, 0)),
      height_(std::max(pixelHeight, 0)),
      colorFormat_(format) {}

Surface::~Surface() {
    drawables::forgetSurface(this);
    // Destroying an older surface must not unregister a newer one that has taken its place.
    if (g_screenSurface == this) {
        g_screenSurface = nullptr;
    }
}

std::unique_ptr<Surface> Surface::createForScreen(int pixelWidth, int pixelHeight, ColorFormat format) {
    Window* window = Window::main();
    auto surface = window != nullptr ? std::make_unique<Surface>(*window, pixelWidth, pixelHeight, format)
                                     : std::make_unique<Surface>(pixelWidth, pixelHeight, format);
    g_screenSurface = surface.get();
    return surface;
}

Surface* Surface::screenSurface() { return g_screenSurface; }

void Surface::setSize(int pixelWidth, int pixelHeight) {
    width_ = std::max(pixelWidth, 0);
    height_ = std::max(pixelHeight, 0);
}

void Surface::keepPresentedFrame(Image frame) {
    presented_ = std::move(frame);
    ++presentCount_;
}

}  // namespace host
