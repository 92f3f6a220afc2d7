/*
 * Holds an edit box's text and edits it from keyboard input. Gaining focus connects the field to
 * the shared text input, which then calls the insert, delete and marked-text methods. Insertions
 * and deletions go through replace, where the delegate may veto them and the editing-changed
 * action is called. Text still being composed is kept apart and joins the field's text only when
 * it is unmarked.
 */
#include "kumo/platform/ios/KMCustomUITextField.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/platform/GLView.h"

bool KMUITextFieldDelegate::textFieldShouldBeginEditing(KMCustomUITextField*) { return true; }

bool KMUITextFieldDelegate::textFieldShouldEndEditing(KMCustomUITextField*) { return true; }

bool KMUITextFieldDelegate::textFieldShouldChangeCharacters(KMCustomUITextField*, NSRange, const std::string&) {
    return true;
}

bool KMUITextFieldDelegate::textFieldShouldReturn(KMCustomUITextField*) { return true; }

KMCustomUITextField* KMCustomUITextField::textFieldWithFrame(const CGRect& frame) {
    auto* field = new KMCustomUITextField(frame);
    field->autorelease();
    return field;
}

KMCustomUITextField::KMCustomUITextField(const CGRect& frame) : KMView(frame) {}

KMCustomUITextField::~KMCustomUITextField() {
    // A field that goes while it has the keyboard must not be typed into afterwards.
    host::TextInput::shared().resignFirstResponder(this);
}

CGRect KMCustomUITextField::textRectForBounds(const CGRect& bounds) const {
    kumo::GLView* glView = kumo::Director::getInstance()->getOpenGLView();
    const double scaleX = glView != nullptr ? glView->getScaleX() : 1.0;
    // Converts 5 design pixels to points: with a GL scale of 3 and a content scale of 2 the inset
    // is 7.5 points, so bounds of 100 by 40 shrink to 85 by 25. Without a GL view the scale counts
    // as 1.
    const double inset = 5.0 * scaleX / contentScaleFactor();
    return CGRectMake(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                      bounds.size.height - 2 * inset);
}

CGRect KMCustomUITextField::editingRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }

std::size_t KMCustomUITextField::textLength() const { return kumo::StringUtils::getCharacterCountInUTF8String(text_); }

bool KMCustomUITextField::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (delegate_ != nullptr && !delegate_->textFieldShouldBeginEditing(this)) {
        return false;
    }
    KMView::becomeFirstResponder();
    host::TextInput::shared().becomeFirstResponder(this);
    return true;
}

bool KMCustomUITextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (delegate_ != nullptr && !delegate_->textFieldShouldEndEditing(this)) {
        return false;
    }
    KMView::resignFirstResponder();
    host::TextInput::shared().resignFirstResponder(this);
    return true;
}

void KMCustomUITextField::insertText(const std::string& text) {
    markedText_.clear();
    const std::size_t lineFeed = text.find('\n');
    // Only the part before the first line feed is inserted: "ab\ncd" adds "ab", reports the return
    // key once and drops "cd". Without a line feed the length is npos and substr takes the whole
    // text.
    const std::string typed = text.substr(0, lineFeed);
    if (!typed.empty() && kumo::StringUtils::isLegalUTF8String(typed)) {
        replace({textLength(), 0}, typed);
    }
    if (lineFeed != std::string::npos && delegate_ != nullptr) {
        delegate_->textFieldShouldReturn(this);
    }
}

void KMCustomUITextField::deleteBackward() {
    markedText_.clear();
    if (!text_.empty()) {
        // Lengths count characters, so a multi-byte character is removed whole.
        replace({textLength() - 1, 1}, "");
    }
}

void KMCustomUITextField::setMarkedText(const std::string& text) { markedText_ = text; }

void KMCustomUITextField::unmarkText() {
    if (!markedText_.empty()) {
        // A copy is passed because insertText clears markedText_ before it reads its argument.
        insertText(std::string(markedText_));
    }
}

void KMCustomUITextField::replace(NSRange range, const std::string& replacement) {
    if (delegate_ != nullptr && !delegate_->textFieldShouldChangeCharacters(this, range, replacement)) {
        return;
    }
    // Only the end of the text is ever edited: keep the characters before the range.
    text_ = kumo::StringUtils::getUTF8Prefix(text_, range.location) + replacement;
    if (editingChanged_) {
        editingChanged_();
    }
}
