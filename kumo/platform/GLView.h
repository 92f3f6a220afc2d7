#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/platform/GLViewProtocol.h"

namespace kumo {

/// The director's GL view: the protocol's sizes and touch entry plus the platform view
/// it draws into. The view holds exactly one reference to the platform view, taken when
/// the view is stored and given back by `end` or, failing that, by the destructor.
class GLView : public GLViewProtocol, public Ref {
public:
    ~GLView() override;

    /// Gives back the platform view; the view is no longer ready for drawing.
    void end() override;
    /// A platform view is held.
    bool isOpenGLReady() override;

    /// The platform view this view draws into, or null.
    Ref* getEAGLView() const { return eaglview; }

protected:
    GLView();

    /// Takes one reference to `view` and gives back the one held before.
    void setEAGLView(Ref* view);

private:
    Ref* eaglview = nullptr;
};

}  // namespace kumo
