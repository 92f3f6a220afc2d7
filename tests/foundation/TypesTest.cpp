/*
 * Pins the named colours, the blend factor pairs and the byte layout of the vertex records. The
 * layout is checked by sizeof and offsetof, then by copying a filled quad to raw bytes and reading
 * fields back at fixed positions. A reordered or padded field fails here even though the code
 * would still compile.
 */
#include "kumo/foundation/Types.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace {

using kumo::BlendFunc;
using kumo::Color3B;
using kumo::Color4B;
using kumo::Color4F;

// Byte and float expectations are listed separately because neither is derived exactly from the
// other: ORANGE has a green of 127 as a byte but 0.5 as a float, while 127 / 255 is about 0.498.
struct NamedColour {
    const char* name;
    Color3B c3;
    Color4B c4;
    Color4F f4;
    int r, g, b, alpha;  // expected bytes
    float fr, fg, fb;    // expected floats
};

TEST(Types, NamedColoursTable) {
    const NamedColour table[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, 255, 255, 255, 255, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, 255, 255, 0, 255, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, 0, 255, 0, 255, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, 0, 0, 255, 255, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, 255, 0, 0, 255, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, 255, 0, 255, 255, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, 0, 0, 0, 255, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, 255, 127, 0, 255, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, 166, 166, 166, 255, 0.65f, 0.65f, 0.65f},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c3.r, c.r);
        EXPECT_EQ(c.c3.g, c.g);
        EXPECT_EQ(c.c3.b, c.b);
        EXPECT_EQ(c.c4.r, c.r);
        EXPECT_EQ(c.c4.g, c.g);
        EXPECT_EQ(c.c4.b, c.b);
        EXPECT_EQ(c.c4.a, c.alpha);
        // The floats are compared exactly, so GRAY must be the float 0.65f itself and not 166 /
        // 255, which is about 0.651.
        EXPECT_EQ(c.f4.r, c.fr);
        EXPECT_EQ(c.f4.g, c.fg);
        EXPECT_EQ(c.f4.b, c.fb);
        EXPECT_EQ(c.f4.a, 1.0f);
        // Every named byte colour is opaque, so each Color3B matches its Color4B.
        EXPECT_FALSE(c.c3 != c.c4);
    }
}

TEST(Types, BlendPresetsUseTheGlFactors) {
    struct Case {
        const char* name;
        BlendFunc func;
        unsigned src, dst;
    };
    // These are OpenGL's values: 0 is GL_ZERO, 1 is GL_ONE, 0x302 is GL_SRC_ALPHA and 0x303 is
    // GL_ONE_MINUS_SRC_ALPHA. Premultiplied colour already contains its alpha, so its source
    // factor is 1.
    const Case cases[] = {
        {"DISABLE", BlendFunc::DISABLE, 1, 0},
        {"ALPHA_PREMULTIPLIED", BlendFunc::ALPHA_PREMULTIPLIED, 1, 0x303},
        {"ALPHA_NON_PREMULTIPLIED", BlendFunc::ALPHA_NON_PREMULTIPLIED, 0x302, 0x303},
        {"ADDITIVE", BlendFunc::ADDITIVE, 0x302, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.func.src, c.src) << c.name;
        EXPECT_EQ(c.func.dst, c.dst) << c.name;
    }
    EXPECT_EQ(sizeof(BlendFunc), 8u);
}

TEST(Types, VertexRecordsHaveTheGpuLayout) {
    EXPECT_EQ(sizeof(kumo::Tex2F), 8u);
    // Position, colour and texture coordinates take 12 + 4 + 8 = 24 bytes, which leaves no
    // padding. The 2D record has one float less, giving 20, and a quad is four 3D records, giving
    // 96.
    EXPECT_EQ(sizeof(kumo::V3F_C4B_T2F), 24u);
    EXPECT_EQ(offsetof(kumo::V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(kumo::V3F_C4B_T2F, texCoords), 16u);
    EXPECT_EQ(sizeof(kumo::V2F_C4B_T2F), 20u);
    EXPECT_EQ(offsetof(kumo::V2F_C4B_T2F, colors), 8u);
    EXPECT_EQ(offsetof(kumo::V2F_C4B_T2F, texCoords), 12u);
    EXPECT_EQ(sizeof(kumo::V3F_C4B_T2F_Quad), 96u);
    // The sum 24 + 12 fixes bl as the second record of the quad, with its colour 12 bytes into it.
    EXPECT_EQ(offsetof(kumo::V3F_C4B_T2F_Quad, bl) + offsetof(kumo::V3F_C4B_T2F, colors), 36u);
}

TEST(Types, QuadBytesLandWhereTheShaderReadsThem) {
    kumo::V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = kumo::Vec3(1, 2, 3);
    quad.bl.colors = Color4B(10, 20, 30, 40);
    quad.bl.texCoords = kumo::Tex2F(0.25f, 0.75f);

    unsigned char bytes[sizeof quad];
    std::memcpy(bytes, &quad, sizeof quad);
    float position[3];
    // Byte 24 is where bl starts, so its colour lies at 24 + 12 = 36 and its texture coordinates
    // at 24 + 16 = 40. The copy is needed because a char array has no guaranteed float alignment.
    std::memcpy(position, bytes + 24, sizeof position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(bytes[36], 10);
    EXPECT_EQ(bytes[39], 40);
    float uv[2];
    std::memcpy(uv, bytes + 40, sizeof uv);
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.75f);
}

TEST(Types, DefaultQuadIsAllZeroBytes) {
    // Fill the storage first so that "zero" cannot come from fresh memory by luck.
    alignas(kumo::V3F_C4B_T2F_Quad) unsigned char storage[sizeof(kumo::V3F_C4B_T2F_Quad)];
    std::memset(storage, 0xAB, sizeof storage);
    // Without parentheses or braces the object is default-initialised, so the zeros must come from
    // the constructors. Adding them could zero the storage regardless and hide a member that is
    // left unset.
    auto* quad = new (storage) kumo::V3F_C4B_T2F_Quad;
    unsigned char bytes[sizeof storage];
    std::memcpy(bytes, quad, sizeof bytes);
    for (unsigned char b : bytes) {
        ASSERT_EQ(b, 0);
    }
    // The array owns the memory, so the destructor is called by hand and there is no delete.
    quad->~V3F_C4B_T2F_Quad();
}

TEST(Types, EmptyStringIsEmpty) {
    EXPECT_TRUE(kumo::EMPTY_STRING.empty());
}

}  // namespace
