#pragma once

namespace kumo {

class Label;

/// The layout passes of an atlas label, run in the order createStringSprites, then when the
/// text is wider than the wrap width multilineText and createStringSprites again, then
/// alignText. They keep no state: they read and write the label's layout.
///
/// The pen and the font metrics are whole pixels; letter positions and the content size are
/// points (pixels over the content scale factor).
class LabelTextFormatter {
public:
    LabelTextFormatter() = delete;

    /// Places every character of the label's text and sets its content size. False only for
    /// an empty text. Text below the bottom edge of a fixed height is left out.
    static bool createStringSprites(Label* label);
    /// Re-breaks the text so that no line is wider than the wrap width: lines break at
    /// spaces, between CJK characters, and before a word that follows CJK text. A single
    /// glyph or word wider than the width keeps a line of its own. Always true.
    static bool multilineText(Label* label);
    /// Shifts each line for centred or right alignment within the content width (widened to
    /// the label's fixed width). Always true.
    static bool alignText(Label* label);
};

}  // namespace kumo
