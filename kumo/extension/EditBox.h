#pragma once

#include "kumo/scene/nodes/Node.h"

#include <cstdint>
#include <memory>

namespace kumo::extension {

class EditBoxDelegate;
class EditBoxImpl;

/// A text-entry box whose editing a platform implementation object does (EditBoxImplIOS:
/// a native field over the GL view). The box reports through the implementation's delegate
/// and, when a script handler is registered, to the script engine.
class EditBox : public Node {
public:
    /// A box without an implementation object, autoreleased.
    static EditBox* create();

    ~EditBox() override;

    /// The text of the implementation object; "" without one or when it has none.
    const char* getText() const;

    /// Owns `impl` from now on (the previous one is deleted).
    void setImpl(std::unique_ptr<EditBoxImpl> impl);
    EditBoxImpl* getImpl() const { return _editBoxImpl.get(); }

    /// The implementation's listener; nothing without an implementation object.
    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const;

    /// The script handler of the box's events; 0 for none.
    void registerScriptEditBoxHandler(int32_t handler) { _scriptEditBoxHandler = handler; }
    void unregisterScriptEditBoxHandler() { _scriptEditBoxHandler = 0; }
    int32_t getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    using Node::visit;
    /// Lets the implementation bring what it draws up to date, then visits as a node.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    EditBox();

    std::unique_ptr<EditBoxImpl> _editBoxImpl;
    int32_t _scriptEditBoxHandler = 0;
};

}  // namespace kumo::extension
