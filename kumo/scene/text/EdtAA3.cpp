/*
 * Computes, for each pixel of a coverage image, the approximate distance to the nearest shape
 * edge, using partial coverage to place that edge within a pixel. computegradient supplies the
 * edge directions that edtaa3 takes as input, so it runs first. edtaa3 gives each pixel a starting
 * distance, then sweeps the image back and forth, letting pixels adopt a neighbour's nearest edge
 * pixel through tryNeighbour until nothing improves. distaa3 measures such a candidate, and edgedf
 * adds the part of the distance that lies inside the edge pixel. The caller owns all arrays, each
 * holding w * h values in row order.
 */
#include "kumo/scene/text/EdtAA3.h"

#include <cmath>
#include <utility>

namespace kumo {
namespace edtaa3 {

namespace {

constexpr double kSqrt2 = 1.4142136;
// Marks a pixel for which no edge has been found yet.
constexpr double kFar = 1000000.0;
// Each accepted change must lower a distance by more than this, so rounding noise cannot keep the
// sweeps going.
constexpr double kEpsilon = 1e-3;

// The state one sweep works on.
struct Field {
    const double* img;
    const double* gx;
    const double* gy;
    int w;
    // distx and disty hold the whole-pixel offset from the nearest edge pixel found so far to this
    // pixel.
    int* distx;
    int* disty;
    double* dist;
};

// Tries pixel i's neighbour c as a route to the nearest edge; (dx, dy) is the step from c to i.
// Keeps it when it is shorter by more than the tolerance.
bool tryNeighbour(Field& f, int i, int c, int dx, int dy, double& olddist) {
    const int cdistx = f.distx[c];
    const int cdisty = f.disty[c];
    const int newdistx = cdistx + dx;
    const int newdisty = cdisty + dy;
    // Still measured from c's edge pixel, but with the offset extended by one step to reach i.
    const double newdist = distaa3(f.img, f.gx, f.gy, f.w, c, cdistx, cdisty, newdistx, newdisty);
    if (newdist < olddist - kEpsilon) {
        f.distx[i] = newdistx;
        f.disty[i] = newdisty;
        f.dist[i] = newdist;
        olddist = newdist;
        return true;
    }
    return false;
}

}  // namespace

// Writes unit vectors pointing towards higher coverage, only for partly covered pixels off the
// border; other entries keep what the caller put there. With 0 in the left column, 0.5 in the
// middle and 1 on the right, gx sums to about 3.41 and gy cancels, giving (1, 0).
void computegradient(const double* img, int w, int h, double* gx, double* gy) {
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                // In an even neighbourhood both sums are 0; they stay so, and edgedf then falls
                // back to 0.5 - a.
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Signed distance from the pixel's centre to a straight edge with this direction and coverage a: 0
// at half coverage, negative above it.
double edgedf(double gx, double gy, double a) {
    if (gx == 0.0 || gy == 0.0) {
        // Edge along an axis, or no gradient known.
        return 0.5 - a;
    }
    // distaa3 passes whole-pixel offsets, which are not unit vectors: (3, 4) becomes (0.6, 0.8)
    // here.
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    // By symmetry, one case with gx >= gy > 0 covers all directions, which also makes the division
    // below valid.
    if (gx < gy) {
        std::swap(gx, gy);
    }
    // a1 is the area at which the edge stops cutting just a corner triangle. For (0.8, 0.6) it is
    // 0.375, so coverage 0.4 takes the middle case and gives 0.1 * 0.8 = 0.08.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi) {
    // Steps back from c to its edge pixel: with w = 10, c = 57 and the offset (2, 1), that is 57 -
    // 2 - 10 = 45.
    const int closest = c - xc - yc * w;
    double a = img[closest];
    const double gx = gximg[closest];
    const double gy = gyimg[closest];
    if (a > 1.0) {
        a = 1.0;
    }
    if (a < 0.0) {
        a = 0.0;
    }
    // An empty pixel has no edge to measure from. This is what a neighbour not yet reached yields,
    // since its offset still points to itself.
    if (a == 0.0) {
        return kFar;
    }
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // Away from the edge pixel, the offset itself serves as the edge direction. One step to the
    // right of a pixel with coverage 0.25 this gives 1 + 0.25 = 1.25.
    const double df = di == 0.0 ? edgedf(gx, gy, a) : edgedf(dx, dy, a);
    return di + df;
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, int* distx, int* disty,
            double* dist) {
    const int n = w * h;
    // Each pixel starts as its own nearest edge pixel: empty ones are far, partial ones use their
    // gradient and full ones are 0.
    for (int i = 0; i < n; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0) {
            dist[i] = kFar;
        } else if (img[i] < 1.0) {
            dist[i] = edgedf(gx[i], gy[i], img[i]);
        } else {
            dist[i] = 0.0;
        }
    }
    // The sweeps need at least two rows and columns; thinner images keep the starting distances.
    if (w < 2 || h < 2) {
        return;
    }

    Field f{img, gx, gy, w, distx, disty, dist};
    bool changed = true;
    while (changed) {
        changed = false;

        // Top to bottom: propagate from above and from the left, then from the right.
        for (int y = 1; y < h; ++y) {
            // The first pixel of a row has no left neighbours, so only the two above it within the
            // image are tried.
            int i = y * w;
            double olddist = dist[i];
            if (olddist > 0.0) {
                // The |= evaluates its right side each time; a short-circuiting || would skip
                // neighbours once one had improved.
                changed |= tryNeighbour(f, i, i - w, 0, 1, olddist);
                changed |= tryNeighbour(f, i, i - w + 1, -1, 1, olddist);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                olddist = dist[i];
                if (olddist <= 0.0) {
                    continue;
                }
                changed |= tryNeighbour(f, i, i - 1, 1, 0, olddist);
                changed |= tryNeighbour(f, i, i - w - 1, 1, 1, olddist);
                changed |= tryNeighbour(f, i, i - w, 0, 1, olddist);
                changed |= tryNeighbour(f, i, i - w + 1, -1, 1, olddist);
            }
            olddist = dist[i];
            if (olddist > 0.0) {
                changed |= tryNeighbour(f, i, i - 1, 1, 0, olddist);
                changed |= tryNeighbour(f, i, i - w - 1, 1, 1, olddist);
                changed |= tryNeighbour(f, i, i - w, 0, 1, olddist);
            }
            // Carries distances leftwards along the row, which the pass above could not do. It
            // starts at the second pixel from the right, as the last has no right neighbour.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                olddist = dist[i];
                if (olddist <= 0.0) {
                    continue;
                }
                changed |= tryNeighbour(f, i, i + 1, -1, 0, olddist);
            }
        }

        // Bottom to top: propagate from below and from the right, then from the left.
        for (int y = h - 2; y >= 0; --y) {
            // The mirror image of the first sweep, beginning at the row's right end. It also
            // reaches row 0, which the downward sweep leaves out.
            int i = y * w + w - 1;
            double olddist = dist[i];
            if (olddist > 0.0) {
                changed |= tryNeighbour(f, i, i + w, 0, -1, olddist);
                changed |= tryNeighbour(f, i, i + w - 1, 1, -1, olddist);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                olddist = dist[i];
                if (olddist <= 0.0) {
                    continue;
                }
                changed |= tryNeighbour(f, i, i + 1, -1, 0, olddist);
                changed |= tryNeighbour(f, i, i + w + 1, -1, -1, olddist);
                changed |= tryNeighbour(f, i, i + w, 0, -1, olddist);
                changed |= tryNeighbour(f, i, i + w - 1, 1, -1, olddist);
            }
            olddist = dist[i];
            if (olddist > 0.0) {
                changed |= tryNeighbour(f, i, i + 1, -1, 0, olddist);
                changed |= tryNeighbour(f, i, i + w + 1, -1, -1, olddist);
                changed |= tryNeighbour(f, i, i + w, 0, -1, olddist);
            }
            // Returns from left to right, so that improvements found at the left end spread across
            // the row.
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                olddist = dist[i];
                if (olddist <= 0.0) {
                    continue;
                }
                changed |= tryNeighbour(f, i, i - 1, 1, 0, olddist);
            }
        }
    }
}

}  // namespace edtaa3
}  // namespace kumo
