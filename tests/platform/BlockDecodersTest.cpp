// Hand-built ETC1, S3TC and ATC blocks, with the pixels worked out from each format by hand.

#include "kumo/platform/ATITC.h"
#include "kumo/platform/ETC1.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/S3TC.h"
#include "platform/CompressedImageFiles.h"
#include "platform/GPUCapabilities.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kumo {
namespace {

using Bytes = test::FileBytes;

// Plain ints, so expected values can be written as sums such as 0x77 + 2 and failures print as
// numbers.
struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

// These overloads sit in the same namespace as the structs, where GoogleTest looks them up when an
// expectation fails.
void PrintTo(const RGB& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }
void PrintTo(const RGBA& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }

using test::colourBlock;
using test::etc1Block;
using test::putLittle32;

RGB etcPixel(const std::array<uint8_t, 48>& tile, int x, int y) {
    // The tile is stored row by row, three bytes a pixel: (3, 1) starts at byte (1 * 4 + 3) * 3 =
    // 21.
    const uint8_t* p = tile.data() + (y * 4 + x) * 3;
    return {p[0], p[1], p[2]};
}

RGBA tilePixel(const std::array<uint8_t, 64>& tile, int i) {
    // Here i counts pixels row by row through the 4 x 4 tile, with four bytes, R G B A, for each.
    const uint8_t* p = tile.data() + i * 4;
    return {p[0], p[1], p[2], p[3]};
}

// ---- ETC1 ----------------------------------------------------------------------------------

TEST(Etc1BlockTest, IndividualModeSplitsLeftAndRightWithFourBitBases) {
    // Bases: left (F, 8, 0) -> (255, 136, 0), right (0, 8, F) -> (0, 136, 255); tables 0 {2, 8}
    // on the left and 7 {47, 183} on the right; no flip.
    const uint32_t high = 0xF0880F00u | (0u << 5) | (7u << 2);
    // Pixel (1, 2) uses index 3 (-8), pixel (3, 0) index 2 (-47), every other index 0 (+a).
    const uint32_t low = (1u << 6) | (1u << 22) | (1u << 28);
    // ETC1 numbers pixels down the columns: pixel (x, y) has the low bit of its index at bit 4x +
    // y and the high bit 16 places above. So (1, 2) sets bits 6 and 22, and (3, 0) sets bit 28
    // alone. Sums are clamped: 255 + 2 stays 255 and 0 - 8 stays 0.
    std::array<uint8_t, 48> tile{};
    etc1_decode_block(etc1Block(high, low).data(), tile.data());
    EXPECT_EQ(etcPixel(tile, 0, 0), (RGB{255, 138, 2}));
    EXPECT_EQ(etcPixel(tile, 1, 2), (RGB{247, 128, 0}));
    EXPECT_EQ(etcPixel(tile, 2, 3), (RGB{47, 183, 255}));
    EXPECT_EQ(etcPixel(tile, 3, 0), (RGB{0, 89, 208}));
}

// The deltas are three-bit two's complement, so 7 stands for -1 and 4 for -4. Five-bit values
// widen by repeating their top bits: 10 becomes 80 + 2 = 82. In the lowest bits of the high word,
// 2 selects differential mode and 1 the flip.
TEST(Etc1BlockTest, DifferentialModeWithFlipSplitsTopAndBottom) {
    // Base (10, 31, 0) in 5 bits -> (82, 255, 0); deltas (-1, -4, +3) -> (9, 27, 3) -> (74, 222, 24).
    // Table 3 {13, 42} on top, table 1 {5, 17} below; flipped.
    const uint32_t high = (10u << 27) | (7u << 24) | (31u << 19) | (4u << 16) | (0u << 11) | (3u << 8) | (3u << 5) |
                          (1u << 2) | 2u | 1u;
    const uint32_t low = 1u;  // pixel (0, 0): index 1 (+b); the rest index 0 (+a)
    std::array<uint8_t, 48> tile{};
    etc1_decode_block(etc1Block(high, low).data(), tile.data());
    EXPECT_EQ(etcPixel(tile, 0, 0), (RGB{124, 255, 42}));
    // Pixels (3, 1) and (0, 2) lie on either side of the flip's dividing line: 82 + 13 = 95 above
    // it, 74 + 5 = 79 below.
    EXPECT_EQ(etcPixel(tile, 3, 1), (RGB{95, 255, 13}));
    EXPECT_EQ(etcPixel(tile, 0, 2), (RGB{79, 227, 29}));
    EXPECT_EQ(etcPixel(tile, 2, 3), (RGB{79, 227, 29}));
}

// A block of one colour: individual mode, both bases (r, g, b), table 0, every index +2.
Bytes solidEtcBlock(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel is written twice, once for each half of the block. Values must stay within 0 to
    // 15, or they spill into the neighbouring field. The low byte stays zero, which keeps the mode
    // individual and selects table 0 for both halves.
    return etc1Block((r << 28) | (r << 24) | (g << 20) | (g << 16) | (b << 12) | (b << 8), 0);
}

TEST(Etc1ImageTest, EdgeBlocksOfAThirtyPixelImageAreCutToIt) {
    // 8 x 8 blocks, block (bx, by) in the colour (bx, by, 15) (4-bit), +2 everywhere.
    Bytes blocks;
    for (uint32_t by = 0; by < 8; ++by) {
        for (uint32_t bx = 0; bx < 8; ++bx) {
            const Bytes block = solidEtcBlock(bx, by, 15);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
    }
    // 30 pixels need 8 blocks of 4, which cover 32, so the last two columns and rows of the edge
    // blocks must be thrown away.
    const Bytes file = test::pkm(30, 30, blocks);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), Texture2D::PixelFormat::RGB888);
    EXPECT_EQ(image->getWidth(), 30);
    EXPECT_EQ(image->getHeight(), 30);
    // Rows are packed at 30 pixels, not at the 32 that the blocks cover; the lookup below relies
    // on that stride.
    ASSERT_EQ(image->getDataLen(), 30 * 30 * 3);
    auto at = [&](int x, int y) {
        const uint8_t* p = image->getData() + (y * 30 + x) * 3;
        return RGB{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (RGB{2, 2, 255}));
    // Pixel (5, 9) lies in block (1, 2). Four-bit values widen by repeating the digit, so 1
    // becomes 0x11 and 2 becomes 0x22; blue is already 255 and the +2 is clamped away.
    EXPECT_EQ(at(5, 9), (RGB{0x11 + 2, 0x22 + 2, 255}));
    EXPECT_EQ(at(29, 29), (RGB{0x77 + 2, 0x77 + 2, 255}));  // last block, its third column and row
    EXPECT_EQ(at(28, 3), (RGB{0x77 + 2, 2, 255}));
    image->release();

    // The same blocks as RGB565, little-endian.
    std::vector<uint8_t> rgb565(30 * 30 * 2);
    // The last two arguments are the bytes per pixel and per row: 2 and 30 * 2 = 60.
    ASSERT_EQ(etc1_decode_image(blocks.data(), rgb565.data(), 30, 30, 2, 60), 0);
    const unsigned word = rgb565[(29 * 30 + 29) * 2] | (rgb565[(29 * 30 + 29) * 2 + 1] << 8);
    // The last pixel is (0x79, 0x79, 255) in eight bits. Dropping the low bits leaves 15, 30 and
    // 31 for the 5-6-5 fields.
    EXPECT_EQ(word, ((0x79u >> 3) << 11) | ((0x79u >> 2) << 5) | (255u >> 3));
    // Four bytes per pixel is refused with -1. The buffer has room for two per pixel, so the
    // refusal must come before any pixel is written.
    EXPECT_EQ(etc1_decode_image(blocks.data(), rgb565.data(), 30, 30, 4, 120), -1);
}

// ---- S3TC ----------------------------------------------------------------------------------

constexpr std::array<int, 16> kCycle = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

std::array<uint8_t, 64> s3tcTile(const Bytes& block, S3TCDecodeFlag type) {
    std::array<uint8_t, 64> tile{};
    s3tc_decode_block(block.data(), tile.data(), type);
    return tile;
}

// With kCycle, pixel i uses index i % 4, so the first four pixels read out the palette in order:
// both end points, then the two blends. A third is taken as 21/64, slightly less than exact, which
// is why 162 and 81 are expected rather than 165 and 82.
TEST(S3tcBlockTest, Dxt1FourColourPaletteInterpolatesInThirds) {
    // Red 0xF800 -> (248, 0, 0) above blue 0x001F -> (0, 0, 248): the four-colour palette.
    const auto tile = s3tcTile(colourBlock(0xF800, 0x001F, kCycle), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(tilePixel(tile, 0), (RGBA{248, 0, 0, 255}));
    EXPECT_EQ(tilePixel(tile, 1), (RGBA{0, 0, 248, 255}));
    EXPECT_EQ(tilePixel(tile, 2), (RGBA{162, 0, 81, 255}));  // (2 * 248) * 21 >> 6, 248 * 21 >> 6
    EXPECT_EQ(tilePixel(tile, 3), (RGBA{81, 0, 162, 255}));
}

TEST(S3tcBlockTest, Dxt1ThreeColourPaletteHasAMidpointAndTransparentBlack) {
    // The end points are compared as 16-bit words. 0x001F is below 0xF800, so this block has three
    // colours: index 2 is the midpoint, 248 / 2 = 124, and index 3 is black with zero alpha.
    const auto tile = s3tcTile(colourBlock(0x001F, 0xF800, kCycle), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(tilePixel(tile, 2), (RGBA{124, 0, 124, 255}));
    EXPECT_EQ(tilePixel(tile, 3), (RGBA{0, 0, 0, 0}));
    // Equal end points also take the three-colour palette; green expands by replication.
    const auto equal = s3tcTile(colourBlock(0x07E0, 0x07E0, kCycle), S3TCDecodeFlag::DXT1);
    // Six-bit green 63 widens to 252 + 3 = 255, whereas red and blue are just shifted left by
    // three and stop at 248.
    EXPECT_EQ(tilePixel(equal, 0), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(tilePixel(equal, 3), (RGBA{0, 0, 0, 0}));
}

TEST(S3tcBlockTest, Dxt3TakesExplicitAlphaAndAlwaysFourColours) {
    Bytes block(8);
    uint64_t alpha = 0;
    for (int i = 0; i < 16; ++i) {
        // Pixel i gets the four-bit alpha 15 - i, so each pixel differs. Four bits widen by 17:
        // pixel 3 has 12, giving 204.
        alpha |= static_cast<uint64_t>(15 - i) << (4 * i);
    }
    putLittle32(block, 0, static_cast<uint32_t>(alpha));
    putLittle32(block, 4, static_cast<uint32_t>(alpha >> 32));
    // In DXT1 these equal end points would make index 3 transparent black. The near-white 244 and
    // 251 at pixels 3 and 15 show that DXT3 ignores that rule.
    const Bytes colour = colourBlock(0xFFFF, 0xFFFF, kCycle);  // equal end points
    block.insert(block.end(), colour.begin(), colour.end());
    const auto tile = s3tcTile(block, S3TCDecodeFlag::DXT3);
    EXPECT_EQ(tilePixel(tile, 0), (RGBA{248, 255, 248, 255}));
    EXPECT_EQ(tilePixel(tile, 3), (RGBA{244, 251, 244, 12 * 17}));  // 744 * 21 >> 6, 765 * 21 >> 6
    EXPECT_EQ(tilePixel(tile, 15), (RGBA{244, 251, 244, 0}));
}

// An interpolated-alpha half: end points and pixel i using index i % 8.
Bytes alphaBlock(uint8_t a0, uint8_t a1) {
    Bytes block = {a0, a1, 0, 0, 0, 0, 0, 0};
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        // Three bits a pixel, lowest first, so an index can straddle two bytes: pixel 2 takes bits
        // 6 to 8. The sixteen indices fill 48 bits, the six bytes after the end points.
        bits |= static_cast<uint64_t>(i % 8) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) {
        block[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    }
    return block;
}

std::vector<int> alphas(const Bytes& alphaHalf, S3TCDecodeFlag type) {
    Bytes block = alphaHalf;
    const Bytes colour = colourBlock(0, 0);
    block.insert(block.end(), colour.begin(), colour.end());
    const auto tile = s3tcTile(block, type);
    std::vector<int> out;
    // Pixels 0 to 7 use indices 0 to 7, so the result is the whole alpha table in index order. The
    // colour half is there just to complete the 16-byte block.
    for (int i = 0; i < 8; ++i) {
        out.push_back(tile[static_cast<size_t>(i) * 4 + 3]);
    }
    return out;
}

TEST(S3tcBlockTest, Dxt5AlphaUsesTheEightOrSixValueTable) {
    // When the first end point is larger, the six values between are weighted in sevenths and
    // truncated: (6 * 200 + 100) / 7 = 185. Otherwise there are four, in fifths: (4 * 50 + 150) /
    // 5 = 70.
    EXPECT_EQ(alphas(alphaBlock(200, 100), S3TCDecodeFlag::DXT5),
              (std::vector<int>{200, 100, 185, 171, 157, 142, 128, 114}));
    // a0 <= a1: six values, then 0 and 255 (index 7 uses all three bits).
    EXPECT_EQ(alphas(alphaBlock(50, 150), S3TCDecodeFlag::DXT5), (std::vector<int>{50, 150, 70, 90, 110, 130, 0, 255}));
}

TEST(S3tcLevelTest, SmallAndUnevenLevelsTakeTheCoveringBlocks) {
    // Block n in the colour with red n (5 bits): 3 x 3 blocks cover 10 x 10 pixels.
    Bytes blocks;
    for (uint16_t n = 0; n < 9; ++n) {
        const Bytes block = colourBlock(static_cast<uint16_t>(n << 11), static_cast<uint16_t>(n << 11));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // Filled with 0xEE, which no expected red equals, so a checked pixel that the decoder missed
    // would show.
    std::vector<uint8_t> out(10 * 10 * 4, 0xEE);
    s3tc_decode(blocks.data(), out.data(), 10, 10, S3TCDecodeFlag::DXT1);
    auto red = [&](int x, int y) { return out[static_cast<size_t>(y * 10 + x) * 4]; };
    EXPECT_EQ(red(0, 0), 0);
    EXPECT_EQ(red(9, 0), 2 << 3);
    // Pixel (4, 5) lies in block column 1 of row 1, which is block 3 + 1 = 4; its red is 4 shifted
    // into the top five bits.
    EXPECT_EQ(red(4, 5), 4 << 3);
    EXPECT_EQ(red(9, 9), 8 << 3);

    // Holds exactly four pixels, so the decoder must write no more than the 2 x 2 corner, with
    // rows two pixels apart.
    std::vector<uint8_t> small(2 * 2 * 4);
    s3tc_decode(colourBlock(0xF800, 0x001F, kCycle).data(), small.data(), 2, 2, S3TCDecodeFlag::DXT1);
    // The block's top-left 2 x 2 pixels: indices 0 1 / 0 1.
    EXPECT_EQ(small[0], 248);
    // Offset 2 within a pixel is blue: pixels 1 and 3 use index 1, the blue end point, and the
    // other two use index 0, the red one.
    EXPECT_EQ(small[4 + 2], 248);
    EXPECT_EQ(small[8], 248);
    EXPECT_EQ(small[12 + 2], 248);
}

// ---- ATC -----------------------------------------------------------------------------------

std::array<uint8_t, 64> atcTile(const Bytes& block, ATITCDecodeFlag type) {
    std::array<uint8_t, 64> tile{};
    atitc_decode_block(block.data(), tile.data(), type);
    return tile;
}

// Colour 0 has its top bit clear. Unlike S3TC, which puts both end points first, the palette runs
// in order from one end to the other, so colour 1 is at index 3 and the blends are at 1 and 2.
TEST(AtcBlockTest, ModeClearRunsFromColour0ToColour1) {
    // Colour 0 red in 5-5-5 (0x7C00) -> (248, 0, 0); colour 1 blue in 5-6-5 -> (0, 0, 248).
    const auto tile = atcTile(colourBlock(0x7C00, 0x001F, kCycle), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(tilePixel(tile, 0), (RGBA{248, 0, 0, 255}));
    EXPECT_EQ(tilePixel(tile, 1), (RGBA{162, 0, 81, 255}));
    EXPECT_EQ(tilePixel(tile, 2), (RGBA{81, 0, 162, 255}));
    EXPECT_EQ(tilePixel(tile, 3), (RGBA{0, 0, 248, 255}));
}

TEST(AtcBlockTest, ModeSetStartsAtTransparentBlackBelowColour0) {
    // Colour 0: mode bit, R 20, G bits 9..4 = 33 -> 33 << 2 | 2 = 134, B 20: (160, 134, 160).
    // Colour 1: R 8, G 16, B 8 -> (64, 65, 64). Entry 1 = colour 0 - colour 1 / 4.
    const uint16_t c0 = 0x8000 | (20 << 10) | (16 << 5) | 20;
    // Colour 1 has six bits of green and no mode bit: 16 widens to 64 + 1 = 65.
    const uint16_t c1 = (8 << 11) | (16 << 5) | 8;
    const auto tile = atcTile(colourBlock(c0, c1, kCycle), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(tilePixel(tile, 0), (RGBA{0, 0, 0, 0}));
    // The quarter is truncated before it is subtracted: 65 / 4 is 16, so green is 134 - 16 = 118,
    // and red and blue are 160 - 16 = 144.
    EXPECT_EQ(tilePixel(tile, 1), (RGBA{144, 118, 144, 255}));
    EXPECT_EQ(tilePixel(tile, 2), (RGBA{160, 134, 160, 255}));
    EXPECT_EQ(tilePixel(tile, 3), (RGBA{64, 65, 64, 255}));
}

TEST(AtcBlockTest, AlphaFormatsAddTheirAlphaBlock) {
    // The alpha half comes first, then the colour half, as in DXT5. The alpha table is the same as
    // well: pixel 2 has index 2, giving 185.
    Bytes block = alphaBlock(200, 100);
    const Bytes colour = colourBlock(0x7C00, 0x001F, kCycle);
    block.insert(block.end(), colour.begin(), colour.end());
    const auto tile = atcTile(block, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(tilePixel(tile, 0), (RGBA{248, 0, 0, 200}));
    EXPECT_EQ(tilePixel(tile, 2), (RGBA{81, 0, 162, 185}));
}

// A KTX file of ATC RGB levels; level n is solid in colour 0 = red n + 1.
Bytes ktx(uint32_t width, uint32_t height, uint32_t levels, uint32_t keyValueBytes = 0) {
    Bytes file = test::ktxHeader(0x8C92, width, height, levels, keyValueBytes);
    for (uint32_t level = 0; level < levels; ++level) {
        // Level + 1 lands in the five red bits of colour 0. It must stay below 32, or it would
        // reach the mode bit and change the palette.
        const Bytes block = colourBlock(static_cast<uint16_t>((level + 1) << 10), 0);
        test::append(file, test::ktxLevel(test::levelOf(block, width, height)));
        // Each side halves on its own and stops at 1, so 8 x 4 goes through 4 x 2 and 2 x 1 to 1 x
        // 1.
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return file;
}

TEST(AtcImageTest, KtxLevelsAreDecodedOneAfterAnother) {
    test::ScopedGPUCapabilities gpu({});  // no ATC on this GPU: decoded in software
    // The last argument puts 8 bytes of key and value data between the header and the first level,
    // which the reader has to step over.
    const Bytes file = ktx(8, 4, 4, 8);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(image->getRenderFormat(), Texture2D::PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    // Decoded sizes count pixels at four bytes each, not blocks: the 2 x 1 level is 8 bytes
    // although a whole block was stored for it.
    const int lengths[] = {8 * 4 * 4, 4 * 2 * 4, 2 * 1 * 4, 1 * 1 * 4};
    for (int level = 0; level < 4; ++level) {
        const MipmapInfo& info = image->getMipmaps()[level];
        EXPECT_EQ(info.len, lengths[level]);
        EXPECT_EQ(info.address[0], (level + 1) << 3) << level;  // red of colour 0
        EXPECT_EQ(info.address[info.len - 1], 255) << level;
    }
    EXPECT_EQ(image->getDataLen(), 128 + 32 + 8 + 4);
    image->release();
}

TEST(AtcImageTest, KtxLevelsStayCompressedWhereTheGPUDrawsAtc) {
    test::ScopedGPUCapabilities gpu({.atitc = true});
    const Bytes file = ktx(8, 8, 2);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(image->getRenderFormat(), Texture2D::PixelFormat::ATC_RGB);
    EXPECT_TRUE(image->isCompressed());
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    // Sizes now count blocks of 8 bytes: 8 x 8 pixels take four blocks, 4 x 4 take one.
    EXPECT_EQ(image->getMipmaps()[0].len, 32);
    EXPECT_EQ(image->getMipmaps()[1].len, 8);
    // Level 1's blocks follow level 0's and the size word between them.
    EXPECT_EQ(image->getMipmaps()[1].address, image->getMipmaps()[0].address + 32 + 4);
    // Colour 0 of level 1 is 2 << 10 = 0x0800, stored low byte first, so its second byte is 8.
    EXPECT_EQ(image->getMipmaps()[1].address[1], 2 << 2);  // colour 0 of level 1, high byte
    image->release();
}

}  // namespace
}  // namespace kumo
