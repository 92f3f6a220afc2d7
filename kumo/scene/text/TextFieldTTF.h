#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/IMEDelegate.h"
#include "kumo/scene/text/Label.h"
#include "kumo/scene/text/TextFieldDelegate.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kumo {

/// A system-font label that the keyboard types into. While it is the IME dispatcher's
/// attached delegate, typed UTF-8 text arrives through insertText and the backspace key
/// through deleteBackward. It shows a placeholder in its own colour while the input is
/// empty, can mask the input with bullets, and lets a TextFieldDelegate veto every step.
///
/// The input only ever holds legal UTF-8: text that is not is refused with a log line, and
/// a backspace takes a whole character.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    /// A field showing `placeholder` in the system font `fontName` at `fontSize`.
    static TextFieldTTF* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    /// Attaches to the keyboard when the dispatcher agrees, then shows the keyboard through
    /// the director's GL view (when there is one).
    bool attachWithIME() override;
    /// Detaches when allowed, then hides the keyboard.
    bool detachWithIME() override;

    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    /// Opaque. Shown from the next time the placeholder is put up, not at once.
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    /// Shown at once when the input is empty.
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    /// Bullets, one per byte of the input, instead of the input.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    /// True without a delegate; otherwise the delegate decides.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    /// Appends typed text up to its first line feed; a line feed detaches (the return key).
    void insertText(const char* text, std::size_t len) override;
    /// Removes the last character.
    void deleteBackward() override;
    /// The input (not what is shown).
    const std::string& getContentText() override { return _inputText; }

    /// Shows `text` as the input (masked when secure), or the placeholder when it is empty.
    void setString(const std::string& text) override;
    /// The input (not what is shown).
    const std::string& getString() const override { return _inputText; }
    /// The colour of the input.
    void setTextColor(const Color4B& color) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;

    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }
    /// Characters of the input.
    int getCharCount() const { return _charCount; }

protected:
    /// The placeholder in its colour, through the label's own operations.
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;  // not retained
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder{127, 127, 127, 255};
    Color4B _colorText{255, 255, 255, 255};
    bool _secureTextEntry = false;
};

}  // namespace kumo
