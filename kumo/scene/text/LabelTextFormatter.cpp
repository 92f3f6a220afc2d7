/*
 * Lays out a label's text by walking a pen over its characters, then rewraps and aligns what the
 * pen produced. The passes communicate through the label itself: the first fills _lettersInfo and
 * the content size, the wrapping pass reads those positions to choose line breaks and replaces
 * _utf16Text, and the aligning pass moves finished positions sideways. Once the text is replaced
 * the old positions no longer match it, so the first pass has to run again before alignment.
 * Letter entries are found by character index, line feeds included.
 */
#include "kumo/scene/text/LabelTextFormatter.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/Label.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kumo {

namespace {

// Integer part of a pixel value, clamped so that the conversion stays defined.
int wholePixels(float value) {
    // NaN is the one value that differs from itself; it would slip past both range tests below.
    if (value != value) {
        return 0;
    }
    // INT_MAX rounds up to 2^31 as a float, so the test must be >= to keep that value away from
    // the cast.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    // The cast cuts toward zero: 3.7 gives 3 and -3.7 gives -3.
    return static_cast<int>(value);
}

// True for an empty vector as well; multilineText relies on that when the very first word is too
// wide.
bool onlyPlainSpaces(const std::vector<char16_t>& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

// Leaves the word empty, so the caller can start collecting the next one in the same buffer.
void appendTo(std::vector<char16_t>& output, std::vector<char16_t>& word) {
    output.insert(output.end(), word.begin(), word.end());
    word.clear();
}

// The empty bands between a TrueType layout's lines and its glyphs' ink, in pixels: above
// the first line the smallest y offset of its glyphs, below the last line the smallest
// distance left between its glyphs and the line's bottom.
struct InkMargins {
    bool enabled = false;

    // Glyphs without height are skipped, since they have no ink that could narrow a band.
    void addGlyph(const FontLetterDefinition& def, int offsetY) {
        if (!enabled || def.height <= 0.0f) {
            return;
        }
        if (_firstLine) {
            _top = std::min(_top, offsetY);
        }
        // The first inked glyph of a line replaces the value of the line before, and later ones
        // can only lower it. A trailing line without ink therefore leaves the last inked line's
        // value in place.
        _bottom = _lineHasInk ? std::min(_bottom, def.clipBottom) : def.clipBottom;
        _lineHasInk = true;
    }
    void newLine() {
        _firstLine = false;
        _lineHasInk = false;
    }
    // The marker for "no ink seen" becomes 0 here, otherwise the sum of top and bottom would
    // overflow.
    int top() const { return _top == kNone ? 0 : _top; }
    int bottom() const { return _bottom == kNone ? 0 : _bottom; }

private:
    static constexpr int kNone = std::numeric_limits<int>::max();
    int _top = kNone;
    int _bottom = kNone;
    bool _firstLine = true;
    bool _lineHasInk = false;
};

}  // namespace

// First picks the pen's starting height from the vertical alignment, then places the characters
// one by one, and finally derives the content size from how far the pen came. penY is the top of
// the current line, measured upward from the bottom edge.
bool LabelTextFormatter::createStringSprites(Label* label) {
    label->_letterCount = 0;
    const std::u16string& text = label->_utf16Text;
    if (text.empty() || label->_fontAtlas == nullptr) {
        return false;
    }
    const float csf = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = label->_commonLineHeight;
    const int totalHeight = std::max(0, wholePixels(lineHeight * static_cast<float>(std::max(label->_lineCount, 0))));

    int penY = totalHeight;
    float contentHeight = static_cast<float>(totalHeight);
    if (label->_labelHeight != 0) {
        const float boxHeight = csf * static_cast<float>(label->_labelHeight);
        int visibleHeight = totalHeight;
        // With 20 pixel lines, three of them and a box of 50, the total of 60 does not fit: two
        // whole lines do, so visibleHeight is 40. The pen then starts at 50 for TOP, 45 for CENTER
        // and 40 for BOTTOM.
        if (static_cast<float>(totalHeight) > boxHeight) {
            // Only the whole lines that fit are shown.
            const int wholeLines = lineHeight > 0.0f ? wholePixels(boxHeight / lineHeight) : 0;
            visibleHeight = wholePixels(lineHeight * static_cast<float>(wholeLines));
        }
        switch (label->_vAlignment) {
            case TextVAlignment::TOP:
                penY = wholePixels(boxHeight);
                break;
            case TextVAlignment::CENTER:
                penY = wholePixels((boxHeight + static_cast<float>(visibleHeight)) * 0.5f);
                break;
            case TextVAlignment::BOTTOM:
                penY = visibleHeight;
                break;
        }
        contentHeight = boxHeight;
    }

    int penX = 0;
    int longestLine = 0;
    float lastWidth = 0.0f;
    int lastAdvance = 0;
    bool lastValid = false;
    const FontAtlas* atlas = label->_fontAtlas;
    InkMargins margins;
    margins.enabled = label->_clipToMargins && label->_currentLabelType == Label::LabelType::TTF;
    std::size_t recorded = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        FontLetterDefinition def;
        // These values stay at -1 for a character the atlas does not know.
        int offsetX = -1;
        int offsetY = -1;
        int advance = -1;
        if (atlas->getLetterDefinitionForChar(c, def)) {
            offsetX = wholePixels(def.offsetX);
            offsetY = wholePixels(def.offsetY);
            advance = def.xAdvance;
        } else {
            def.validDefinition = false;
        }
        lastWidth = def.width;
        lastAdvance = advance;
        lastValid = def.validDefinition;
        const int index = static_cast<int>(i);

        // Counted before the line feed branch, so the feed that ends the loop early is included in
        // the shift by the bottom band below.
        recorded = i + 1;
        if (c == u'\n') {
            label->recordPlaceholderInfo(index);
            margins.newLine();
            const int nextLine = wholePixels(static_cast<float>(penY) - lineHeight);
            // With 20 pixel lines and penY at 40, the next line starts at 20 and just fits; from
            // 20 it would start at 0, so the loop stops there.
            if (static_cast<float>(nextLine) < lineHeight) {
                break;  // the next line would not fit above the bottom edge
            }
            penY = nextLine;
            penX = 0;
            continue;
        }

        margins.addGlyph(def, offsetY);
        const int kerning = label->horizontalKerningAt(i);
        // Offsets are taken in pixels and divided last: penY 40, offsetY 3 and a scale factor of 2
        // give a y of 18.5 points.
        const Vec2 position(static_cast<float>(offsetX + penX + kerning) / csf,
                            static_cast<float>(penY - offsetY) / csf);
        if (label->recordLetterInfo(position, def, index)) {
            // The pen is cut back to a whole pixel after each glyph, so a pen at 10 with an
            // advance of 8 and extra kerning of 0.5 moves to 18. If the letter is not recorded,
            // the pen stays where it was.
            const float step = label->_extraKerning + static_cast<float>(kerning + advance);
            penX = wholePixels(static_cast<float>(penX) + step);
            longestLine = std::max(longestLine, penX);
        } else {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<int>(c));
        }
    }

    float contentWidth = static_cast<float>(longestLine);
    // The last glyph counts with its full width when it reaches past its advance. A final
    // character without a glyph (a line feed) has no width to add.
    if (lastValid && static_cast<float>(lastAdvance) < csf * lastWidth) {
        contentWidth = static_cast<float>(longestLine - lastAdvance) + csf * lastWidth;
    }
    if (margins.enabled) {
        // Trimmed to the ink: the empty band above the first line and below the last go.
        contentHeight -= csf * static_cast<float>(wholePixels(static_cast<float>(margins.top() + margins.bottom()) / csf));
        const float down = static_cast<float>(margins.bottom()) / csf;
        // Letters move down by the bottom band alone, because y is measured from the bottom edge;
        // the top band is removed by the smaller height.
        for (std::size_t j = 0; j < recorded; ++j) {
            label->_lettersInfo[j].position.y -= down;
        }
    }
    label->setContentSize(Size(contentWidth / csf, contentHeight / csf));
    return true;
}

// Copies the text into output word by word, adding line feeds where a line grows too wide.
// Positions come from the layout before wrapping, so only the distance from lineStart matters, not
// the absolute x.
bool LabelTextFormatter::multilineText(Label* label) {
    const std::u16string& text = label->_utf16Text;
    const int letterCount = std::min(label->_letterCount, static_cast<int>(text.size()));
    const float scaleX = label->getScaleX();
    const auto maxWidth = static_cast<float>(label->_maxLineWidth);

    std::vector<char16_t> output;
    output.reserve(static_cast<std::size_t>(letterCount));
    std::vector<char16_t> word;
    word.reserve(25);
    float lineStart = -1.0f;
    float wordStart = -1.0f;
    bool insideLine = false;
    bool insideWord = false;

    int index = 0;
    while (index < letterCount) {
        const Label::LetterInfo& info = label->_lettersInfo[static_cast<std::size_t>(index)];
        const char16_t c = text[static_cast<std::size_t>(index)];
        if (!info.def.validDefinition) {
            if (c == u'\n') {
                StringUtils::trimUTF16Vector(word);
                word.push_back(u'\n');
                appendTo(output, word);
                lineStart = wordStart = -1.0f;
                insideLine = insideWord = false;
            }
            // A character without a valid glyph is not copied, so it is gone from the rewritten
            // text; a line feed was already added above.
            ++index;
            continue;
        }

        const float letterLeft = scaleX * info.position.x;
        if (!insideWord) {
            wordStart = letterLeft;
        }
        // Takes wordStart rather than this letter's left edge, because a word that was just moved
        // down already has letters on the new line. If it began at 90 and this letter ends at 112,
        // the line is 22 wide.
        if (!insideLine) {
            lineStart = wordStart;
        }

        // Spaces are never measured, so a space past the wrap width causes no break; the next
        // visible character does.
        if (StringUtils::isUnicodeSpace(c)) {
            word.push_back(c);
            appendTo(output, word);
            insideLine = true;
            insideWord = false;
            wordStart = -1.0f;
            ++index;
            continue;
        }

        if (!word.empty() && StringUtils::isCJKUnicode(word.back()) && !StringUtils::isCJKUnicode(c)) {
            // A word after CJK text starts here; it is measured like any other below, so
            // that it cannot run past the wrap width.
            appendTo(output, word);
            insideLine = true;
            insideWord = false;
            wordStart = letterLeft;
        }

        const float rightEdge = scaleX * (info.position.x + info.contentSize.width);
        if (rightEdge - lineStart > maxWidth) {
            if (StringUtils::isCJKUnicode(c) || label->_breakWithoutSpace) {
                // Without this test a glyph wider than the line would be retried forever, since
                // the retry below does not advance index.
                const bool firstOnLine = word.empty() && (output.empty() || output.back() == u'\n');
                if (!firstOnLine) {
                    StringUtils::trimUTF16Vector(word);
                    word.push_back(u'\n');
                    appendTo(output, word);
                    lineStart = wordStart = -1.0f;
                    insideLine = insideWord = false;
                    continue;  // the same character again, first on the next line
                }
                // Wider than a whole line: it keeps the line to itself.
            } else {
                word.push_back(c);
                // The break goes before the current word, at the end of output. If only spaces or
                // nothing came before it, they are dropped instead, which avoids a blank first
                // line.
                if (!onlyPlainSpaces(output)) {
                    StringUtils::trimUTF16Vector(output);
                    output.push_back(u'\n');
                } else {
                    output.clear();
                }
                insideWord = true;
                insideLine = false;
                lineStart = -1.0f;
                ++index;
                continue;
            }
        }
        word.push_back(c);
        insideWord = true;
        insideLine = true;
        ++index;
    }
    appendTo(output, word);

    label->_utf16Text.assign(output.begin(), output.end());
    // Line count and kernings depend on the text, and the next createStringSprites pass uses both,
    // the kernings by character index.
    label->computeStringNumLines();
    label->computeHorizontalKernings();
    return true;
}

bool LabelTextFormatter::alignText(Label* label) {
    // The qualified call reads Node's size directly and bypasses any override in Label.
    const Size size = label->Node::getContentSize();
    if (size.width < static_cast<float>(label->_labelWidth)) {
        label->setContentSize(Size(static_cast<float>(label->_labelWidth), size.height));
    }
    const float width = label->Node::getContentSize().width;
    const std::u16string& text = label->_utf16Text;
    std::vector<Label::LetterInfo>& letters = label->_lettersInfo;
    const auto entries = static_cast<std::size_t>(std::min(label->_letterCount, static_cast<int>(letters.size())));

    int lineNumber = 0;
    int charsBefore = 0;
    int lineLength = 0;
    // Runs one step past the last letter, so that a final line without a line feed is closed too.
    for (int i = 0; i <= label->_letterCount; ++i) {
        const char16_t c = static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)] : u'\0';
        if (c != u'\0' && c != u'\n') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // charsBefore leaves out line feeds and lineNumber adds one for each. In "ab\ncd" the
        // second line has 2 characters before it and number 1, so its last letter is at 2 + 2 - 1
        // + 1 = 4.
        const auto last = static_cast<std::size_t>(charsBefore + lineLength - 1 + lineNumber);
        // A line whose last character has no valid glyph has no known right edge and is not moved.
        if (last < entries && letters[last].def.validDefinition) {
            const float right = letters[last].position.x + letters[last].contentSize.width;
            float shift = 0.0f;
            switch (label->_hAlignment) {
                case TextHAlignment::RIGHT:
                    shift = width - right;
                    break;
                case TextHAlignment::CENTER:
                    // Lines start near x 0, so a right edge of 120 in a width of 200 gives a shift
                    // of 40.
                    shift = width * 0.5f - right * 0.5f;
                    break;
                case TextHAlignment::LEFT:
                    break;
            }
            if (shift != 0.0f) {
                for (int j = 0; j < lineLength; ++j) {
                    const auto index = static_cast<std::size_t>(charsBefore + lineNumber + j);
                    if (index < entries) {
                        letters[index].position.x += shift;
                    }
                }
            }
        }
        charsBefore += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
    return true;
}

}  // namespace kumo
