#include "kumo/platform/GLView.h"

namespace kumo {

GLView::GLView() = default;

GLView::~GLView() {
    // end() may already have given the platform view back.
    setEAGLView(nullptr);
}

void GLView::setEAGLView(Ref* view) {
    if (view == eaglview) {
        return;
    }
    if (view != nullptr) {
        view->retain();
    }
    Ref* old = eaglview;
    eaglview = view;
    if (old != nullptr) {
        old->release();
    }
}

void GLView::end() { setEAGLView(nullptr); }

bool GLView::isOpenGLReady() { return eaglview != nullptr; }

}  // namespace kumo
