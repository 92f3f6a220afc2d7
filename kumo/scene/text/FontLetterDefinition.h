#pragma once

namespace kumo {

/// Where one character's glyph lies in which page of a font atlas and how it sits on the
/// line. Cell position and size are in points; offsets, advance and clipBottom in pixels for
/// TrueType atlases (bitmap-font atlases keep the file's values).
struct FontLetterDefinition {
    /// The UTF-16 code unit this record describes.
    unsigned short utf16Char = 0;
    /// Left and top edges of the cell in its page.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    /// Offset of the cell from the pen position and from the top of the line.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    /// Index of the page that holds the cell.
    int textureID = 0;
    /// The character can be laid out (it has a cell or at least an advance).
    bool validDefinition = false;
    int xAdvance = 0;
    /// Distance left between the cell's bottom and the line's bottom.
    int clipBottom = 0;
};

}  // namespace kumo
