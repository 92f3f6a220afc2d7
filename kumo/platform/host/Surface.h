#pragma once
// The drawable a GL context renders into and presents: what a Core Animation EAGL layer is
// on the phone. It has a size in pixels, a colour format and the two drawable properties
// (retained backing, opacity). A headless surface has no window: presenting keeps the colour
// buffer here, so tests and the screenshot writer can read what would have been shown.

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

/// Colour formats a drawable can have (the layer's kEAGLColorFormat… names).
enum class ColorFormat {
    RGBA8,   // 8 bits per channel with alpha
    RGB565,  // 16-bit colour, no alpha
};

/// A picture in memory: 8 bits per channel, R, G, B, A, the top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at (x, y), counted from the top-left corner, as 0xRRGGBBAA; 0 outside.
    std::uint32_t pixel(int x, int y) const;
};

class Window;

class Surface {
public:
    /// Where the presented frames go: kept here (headless), or shown in a window, scaled to
    /// the window's size when the two differ.
    enum class Kind { Headless, Window };

    /// A headless surface of the given size in pixels (negative sizes count as 0).
    Surface(int pixelWidth, int pixelHeight, ColorFormat format = ColorFormat::RGBA8);
    /// A surface of the given size in pixels whose frames show in `window`.
    Surface(Window& window, int pixelWidth, int pixelHeight, ColorFormat format = ColorFormat::RGBA8);
    ~Surface();

    /// The surface of the screen: shown in the program's window when it has one, else
    /// headless. The screen's surface is the last one made here that still exists.
    static std::unique_ptr<Surface> createForScreen(int pixelWidth, int pixelHeight,
                                                    ColorFormat format = ColorFormat::RGBA8);
    static Surface* screenSurface();

    /// The window a window surface shows in; null for a headless one.
    Window* window() const { return window_; }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Kind kind() const { return kind_; }

    /// Size in pixels; a change takes effect at the next renderbuffer storage request,
    /// as a resized layer does.
    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int pixelWidth, int pixelHeight);

    ColorFormat colorFormat() const { return colorFormat_; }
    void setColorFormat(ColorFormat format) { colorFormat_ = format; }
    bool retainedBacking() const { return retainedBacking_; }
    void setRetainedBacking(bool retained) { retainedBacking_ = retained; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    /// The last frame presented into this surface (empty before the first).
    const Image& presentedFrame() const { return presented_; }
    /// How many frames were presented so far.
    std::uint64_t presentCount() const { return presentCount_; }

    /// Whether presenting reads the frame back to keep it here. Reading back costs time:
    /// headless surfaces start with it on, window surfaces off, and the program keeps it on
    /// only while it writes screenshots.
    bool keepsPresentedFrames() const { return keepsFrames_; }
    void setKeepsPresentedFrames(bool keep) { keepsFrames_ = keep; }

    /// Called by the GL context when it presents a renderbuffer backed by this surface.
    void keepPresentedFrame(Image frame);
    /// The same, for a frame that is not kept.
    void countPresentedFrame() { ++presentCount_; }

private:
    Kind kind_ = Kind::Headless;
    Window* window_ = nullptr;
    bool keepsFrames_ = true;
    int width_ = 0;
    int height_ = 0;
    ColorFormat colorFormat_ = ColorFormat::RGBA8;
    bool retainedBacking_ = false;
    bool opaque_ = false;
    Image presented_;
    std::uint64_t presentCount_ = 0;
};

}  // namespace host
