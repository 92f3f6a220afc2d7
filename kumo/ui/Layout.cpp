/*
 * Arranges child widgets by the layout type and draws them, clipped if asked, over an optional
 * background. Changes to children, type or size only raise _doLayoutDirty; the next visible visit
 * fits the renderers, runs doLayout and then draws by the clipping mode. Linear and relative types
 * need a matching parameter on each child widget, which is supplied when the child is added and
 * again when the type changes. The clipping stencil is held outside the child list, so its
 * lifetime and its enter and exit calls are handled here.
 */
#include "kumo/ui/Layout.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/draw/DrawNode.h"
#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/nodes/LayerGradient.h"
#include "kumo/ui/LinearHorizontalLayoutManager.h"
#include "kumo/ui/LinearLayoutParameter.h"
#include "kumo/ui/LinearVerticalLayoutManager.h"
#include "kumo/ui/RelativeLayoutManager.h"
#include "kumo/ui/RelativeLayoutParameter.h"

#include <new>

namespace kumo::ui {

Layout::Layout() = default;

Layout::~Layout() {
    // Gives back the reference this layout holds on the stencil, which may never have been
    // created.
    if (_clippingStencil != nullptr) {
        _clippingStencil->release();
    }
}

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout != nullptr && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    // A layout takes its size from the caller rather than from an image, so it starts at zero with
    // the size no longer ignored.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The function captures a plain this pointer and is valid only as long as the layout lives.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) { return findNearestChildIndex(direction, base); };
    return true;
}

std::string Layout::getDescription() const { return "Layout"; }

// Children

void Layout::addChild(Node* child) {
    if (child == nullptr) {
        Widget::addChild(child);  // refused with the node's log line
        return;
    }
    // The shorter overloads end in the one with a tag, so the parameter check and the dirty flag
    // are in one place. The child is read here, hence the null test before it.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        Widget::addChild(child);
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // Children that are not widgets are still added, but get no layout parameter. The cast also
    // gives null for a null child.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (child == nullptr) {
        return;
    }
    LayoutParameter* current = child->getLayoutParameter();
    switch (_layoutType) {
        case Type::RELATIVE:
            // The cast gives null both for a missing parameter and for one of another kind, so
            // either is replaced, while a parameter that already fits keeps its settings.
            if (dynamic_cast<RelativeLayoutParameter*>(current) == nullptr) {
                child->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (dynamic_cast<LinearLayoutParameter*>(current) == nullptr) {
                child->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        default:
            // Other types need no parameter, and one left from an earlier type stays on the child.
            break;
    }
}

// Placement

void Layout::setLayoutType(Type type) {
    // Must be set before the loop, because supplyTheLayoutParameterLackToChild reads it to choose
    // the parameter kind.
    _layoutType = type;
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            // Null tells doLayout to leave the children where they are.
            return nullptr;
    }
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    // Cleared after the manager has run, so flags raised by its own changes do not cause another
    // pass. It is cleared without a manager too.
    _doLayoutDirty = false;
}

// Size and lifecycle

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        if (_backGroundScale9Enabled) {
            // The flag alone does not prove the renderer's type, so the cast is checked before the
            // preferred size is set.
            if (auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(_backGroundImage)) {
                scale9->setPreferredSize(_contentSize);
            }
        }
    }
    if (_colorRender != nullptr) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender != nullptr) {
        _gradientRender->setContentSize(_contentSize);
    }
}

void Layout::onEnter() {
    Widget::onEnter();
    if (_clippingStencil != nullptr) {
        // The stencil gets no enter call through the children, so it is forwarded by hand, as is
        // the exit in onExit.
        _clippingStencil->onEnter();
    }
    // Placement and clipping are worked out afresh on the first visit after entering, as the
    // surroundings may have changed meanwhile.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil != nullptr) {
        _clippingStencil->onExit();
    }
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // A hidden layout does no work and keeps its dirty flags, so pending changes are applied when
    // it is shown again.
    if (!_visible) {
        return;
    }
    adaptRenderers();
    // Children must have their final positions before any of the three branches below draws them.
    doLayout();
    if (!_clippingEnabled) {
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

// Clone

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copyClonedWidgetChildren(Widget* model) { Widget::copyClonedWidgetChildren(model); }

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr) {
        return;
    }
    // Set before the image, so that it is loaded in the model's mode.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    // The plain colour and both gradient colours are copied whatever the colour type, so a clone
    // that changes type later still has the model's values.
    setBackGroundColor(model->_startColor, model->_endColor);
    setBackGroundColorOpacity(model->_colorOpacity);
    setBackGroundColorVector(model->_alongVector);
    // Goes through the setter rather than the member, so children already present get matching
    // parameters and a new pass is requested.
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

}  // namespace kumo::ui
