#pragma once
// What the font tests share: the system's TrueType files (tests skip when one is missing) and
// writers for bitmap-font descriptions in both forms.

#include "SpriteTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/scene/FontFNT.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kumo::test {

/// A Latin TrueType font with a kerning table, or "" when the system has none.
inline std::string latinFontPath() {
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
    for (const char* path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

/// A font with Japanese glyphs, or "".
inline std::string japaneseFontPath() {
    const char* candidates[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
    for (const char* path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

/// Little-endian builder of binary .fnt files.
class BinaryFnt {
public:
    BinaryFnt() { _bytes = {'B', 'M', 'F', 3}; }

    /// A block with its declared size taken from the data, or given explicitly.
    BinaryFnt& block(std::uint8_t type, const std::vector<std::uint8_t>& data, std::int64_t declaredSize = -1) {
        _bytes.push_back(type);
        put32(declaredSize < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(declaredSize));
        _bytes.insert(_bytes.end(), data.begin(), data.end());
        return *this;
    }

    static std::vector<std::uint8_t> charRecord(std::uint32_t id, std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                                std::uint16_t h, std::int16_t xo, std::int16_t yo, std::int16_t adv) {
        std::vector<std::uint8_t> r;
        append32(r, id);
        append16(r, x);
        append16(r, y);
        append16(r, w);
        append16(r, h);
        append16(r, static_cast<std::uint16_t>(xo));
        append16(r, static_cast<std::uint16_t>(yo));
        append16(r, static_cast<std::uint16_t>(adv));
        r.push_back(0);
        r.push_back(15);
        return r;
    }

    static std::vector<std::uint8_t> kerningRecord(std::uint32_t first, std::uint32_t second, std::int16_t amount) {
        std::vector<std::uint8_t> r;
        append32(r, first);
        append32(r, second);
        append16(r, static_cast<std::uint16_t>(amount));
        return r;
    }

    static void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

    std::string bytes() const { return std::string(_bytes.begin(), _bytes.end()); }

private:
    void put32(std::uint32_t v) { append32(_bytes, v); }
    std::vector<std::uint8_t> _bytes;
};

/// Resources for font tests: the bitmap-font cache and the content scale factor are reset
/// after each test.
class FontResources : public SceneResources {
protected:
    void TearDown() override {
        FontFNT::purgeCachedData();
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneResources::TearDown();
    }
};

}  // namespace kumo::test
