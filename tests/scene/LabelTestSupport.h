#pragma once
// What the label tests share: a bitmap font whose advances are round numbers, so that
// layouts can be worked out by hand, and the fixture that provides it.

#include "scene/FontTestSupport.h"
#include "kumo/scene/text/FontAtlasCache.h"
#include "kumo/scene/text/Label.h"

#include <gtest/gtest.h>

#include <string>

namespace kumo::test {

/// The grid font, line height 20:
///   A: cell 8 x 10, offset (1, 2), advance 10      B: cell 12 x 10, offset (0, 2), advance 12
///   W: cell 14 x 10, offset (0, 0), advance 10 (wider than its advance)
///   space: no cell, advance 5                        a to z: cell 8 x 8, no offset, advance 10
///   日 本 語 あ い: cell 20 x 20, no offset, advance 20
inline std::string gridFontText() {
    std::string text =
        "info face=\"Grid\" size=20 padding=0,0,0,0\n"
        "common lineHeight=20 base=16 scaleW=128 scaleH=128 pages=1\n"
        "page id=0 file=\"grid.png\"\n"
        "char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=2 xadvance=10\n"
        "char id=66 x=10 y=0 width=12 height=10 xoffset=0 yoffset=2 xadvance=12\n"
        "char id=87 x=24 y=0 width=14 height=10 xoffset=0 yoffset=0 xadvance=10\n"
        "char id=32 x=40 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5\n";
    for (int c = 'a'; c <= 'z'; ++c) {
        text += "char id=" + std::to_string(c) + " x=" + std::to_string((c - 'a') * 4) +
                " y=12 width=8 height=8 xoffset=0 yoffset=0 xadvance=10\n";
    }
    const int cjk[] = {0x65E5, 0x672C, 0x8A9E, 0x3042, 0x3044};
    int x = 0;
    for (int c : cjk) {
        text += "char id=" + std::to_string(c) + " x=" + std::to_string(x) +
                " y=24 width=20 height=20 xoffset=0 yoffset=0 xadvance=20\n";
        x += 20;
    }
    return text;
}

class LabelResources : public FontResources {
protected:
    void SetUp() override {
        FontResources::SetUp();
        writeResource("fonts/grid.fnt", gridFontText());
        ASSERT_TRUE(writeSolidPng(resource("fonts/grid.png"), 128, 128));
    }

    /// A grid-font label, or a failed assertion.
    Label* gridLabel(const std::string& text, unsigned int wrapWidth = 0,
                     TextHAlignment alignment = TextHAlignment::LEFT) {
        Label* label = Label::createWithBMFont("fonts/grid.fnt", text, alignment, static_cast<int>(wrapWidth));
        EXPECT_NE(label, nullptr);
        return label;
    }

    /// The x of the glyph cells' right edges, line by line, over the laid-out letters.
    static float widestLine(const Label* label) {
        float widest = 0.0f;
        for (int i = 0; i < label->getLetterCount(); ++i) {
            const Label::LetterInfo& info = label->getLettersInfo()[static_cast<std::size_t>(i)];
            if (info.def.validDefinition) {
                widest = std::max(widest, info.position.x + info.contentSize.width);
            }
        }
        return widest;
    }
};

}  // namespace kumo::test
