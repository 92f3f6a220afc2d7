#pragma once

#include <utility>

namespace host {

/// The device's screen: what UIScreen's bounds and scale and UIDevice's idiom are on the
/// phone. Bounds are in points; the screen has bounds × scale pixels. A window shows the
/// screen at its size in points; headless, the screen is only these numbers.
///
/// The command line sets it before the application starts; main thread only.
class Screen {
public:
    /// The kind of device, as userInterfaceIdiom answers (phone 0, pad 1).
    enum class Idiom { Phone = 0, Pad = 1 };

    static constexpr double kDefaultWidth = 640;
    static constexpr double kDefaultHeight = 1136;

    /// The main screen.
    static Screen& main();

    double width() const { return width_; }
    double height() const { return height_; }
    double scale() const { return scale_; }
    Idiom idiom() const { return idiom_; }

    /// Bounds in points; sizes that are not positive and finite are refused (false).
    bool setSize(double width, double height);
    /// Pixels per point; refused (false) unless positive and finite.
    bool setScale(double scale);
    void setIdiom(Idiom idiom) { idiom_ = idiom; }

    /// The screen's size in pixels, each side rounded to the nearest whole pixel.
    int pixelWidth() const;
    int pixelHeight() const;

    /// The largest whole size of the shape `shapeWidth`:`shapeHeight` that fits in an area
    /// (width, height): a whole multiple of the shape in its lowest terms, which a design of
    /// that shape fills to the pixel, unless that is less than nine tenths of the shape
    /// scaled to the area and rounded down. At least 1 × 1; non-positive sizes give 0 × 0.
    static std::pair<int, int> fitShape(int shapeWidth, int shapeHeight, int areaWidth, int areaHeight);

    /// Back to 640 × 1136 points at scale 1, a phone. For tests.
    void reset();

private:
    double width_ = kDefaultWidth;
    double height_ = kDefaultHeight;
    double scale_ = 1;
    Idiom idiom_ = Idiom::Phone;
};

}  // namespace host
