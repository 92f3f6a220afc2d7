#pragma once
// Immediate-mode drawing of untextured shapes: each call issues its GL draw at once, with
// the director's current model-view matrix, outside the renderer's queues.

#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Vec2.h"

namespace kumo::DrawPrimitives {

/// Lets go of the shared program; the next draw sets it up again.
void free();

/// The rectangle with corners origin and destination, filled.
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);

/// A convex polygon drawn as a triangle fan from its first point. Nothing for no points.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color);

/// The outline through the points in the draw colour (white), closed back to the first
/// point when asked. Nothing for no points.
void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon);

}  // namespace kumo::DrawPrimitives
