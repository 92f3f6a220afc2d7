/*
 * Forwards an edit box's text, listener and per-frame work to the implementation object it owns,
 * with harmless answers while there is none.
 */
#include "kumo/extension/EditBox.h"

#include "kumo/extension/EditBoxImpl.h"

#include <new>

namespace kumo::extension {

EditBox* EditBox::create() {
    auto* box = new (std::nothrow) EditBox();
    if (box != nullptr && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox::EditBox() = default;

// Defined here, where EditBoxImpl is complete, because the unique_ptr must delete it. Members go
// before the Node base, so the implementation can still detach its children from the box.
EditBox::~EditBox() = default;

const char* EditBox::getText() const {
    if (_editBoxImpl == nullptr) {
        return "";
    }
    const char* text = _editBoxImpl->getText();
    return text != nullptr ? text : "";
}

void EditBox::setImpl(std::unique_ptr<EditBoxImpl> impl) { _editBoxImpl = std::move(impl); }

// The listener is stored in the implementation, so call setImpl first; a later setImpl does not
// carry it over.
void EditBox::setDelegate(EditBoxDelegate* delegate) {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->setDelegate(delegate);
    }
}

EditBoxDelegate* EditBox::getDelegate() const {
    return _editBoxImpl != nullptr ? _editBoxImpl->getDelegate() : nullptr;
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_editBoxImpl != nullptr) {
        _editBoxImpl->visit();
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace kumo::extension
