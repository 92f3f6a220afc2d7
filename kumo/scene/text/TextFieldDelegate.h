#pragma once

#include "kumo/foundation/Mat4.h"

#include <cstddef>
#include <cstdint>

namespace kumo {

class Renderer;
class TextFieldTTF;

/// Watches a text field's editing. Every callback answers true to refuse the step (or, for
/// onVisit, to draw the field itself instead).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    /// True refuses the attachment to the keyboard.
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    /// True refuses the detachment.
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    /// True refuses the insertion. Also asked for the return key, as the one-byte text "\n".
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, std::size_t len) {
        (void)sender;
        (void)text;
        (void)len;
        return false;
    }
    /// True refuses the deletion; `delText` points at the bytes that would go.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, std::size_t len) {
        (void)sender;
        (void)delText;
        (void)len;
        return false;
    }
    /// True replaces the field's own drawing.
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
        (void)sender;
        (void)renderer;
        (void)transform;
        (void)flags;
        return false;
    }
};

}  // namespace kumo
