#pragma once
// Anti-aliased Euclidean distance transform: distances from every pixel of a coverage image
// (values 0..1) to the nearest edge, with sub-pixel accuracy taken from the coverage values
// of the edge pixels. Used to build signed distance fields for TrueType glyphs.

namespace kumo {
namespace edtaa3 {

/// Normalised gradient of the edge pixels (0 < value < 1) of a w x h image; other pixels
/// are left as they are. The outermost rows and columns are not computed.
void computegradient(const double* img, int w, int h, double* gx, double* gy);

/// Distance from a pixel of coverage `a` to the edge that crosses it, along the gradient.
double edgedf(double gx, double gy, double a);

/// Distance from pixel `c`'s closest edge pixel (at offset (xc, yc) from `c`) seen from a
/// pixel at offset (xi, yi) from that edge pixel.
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi);

/// Distance of every pixel to the nearest edge (0 inside full pixels). `distx`, `disty` get
/// the offset of each pixel from its nearest edge pixel.
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, int* distx, int* disty,
            double* dist);

}  // namespace edtaa3
}  // namespace kumo
