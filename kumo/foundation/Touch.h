#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"

#include <cstdint>

namespace kumo {

/// One finger on the screen, owned by the GL view while the finger is down.
/// Points are in design-resolution coordinates with the platform's y-down origin.
class Touch : public Ref {
public:
    /// How a layer wants its touches: all fingers in one call, or one finger at a time.
    enum class DispatchMode : std::int32_t {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    Touch();
    ~Touch() override;

    /// Records a new report of this finger: the current point becomes the previous one,
    /// and the first report also fixes the start point.
    void setTouchInfo(int id, float x, float y);

    int getID() const { return id; }
    bool isStartPointCaptured() const { return startPointCaptured; }

    /// Points in the scene's y-up coordinates, converted through the director.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    /// The movement of the last report, in the scene's coordinates.
    Vec2 getDelta() const;

    /// Raw design-space points (y pointing down), as the GL view reported them.
    Vec2 getLocationInView() const { return point; }
    Vec2 getPreviousLocationInView() const { return prevPoint; }
    Vec2 getStartLocationInView() const { return startPoint; }

private:
    int id = 0;
    bool startPointCaptured = false;
    Vec2 startPoint;
    Vec2 point;
    Vec2 prevPoint;
};

}  // namespace kumo
