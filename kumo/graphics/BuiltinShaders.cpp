/*
 * Holds the GLSL source of the engine's vertex and fragment programs as constant strings. A vertex
 * source hands its results to a fragment source through varyings, so two sources can be linked
 * only when each varying the fragment side reads is written, with the same name and type, by the
 * vertex side. The KM_ matrices and KM_Texture0 are used here without a declaration, so their
 * declarations must be put in front of the text before it is compiled.
 */
#include "kumo/graphics/BuiltinShaders.h"

namespace kumo::shaders {

const char* const positionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KM_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone, so positions must already be in view space when they reach the
// vertex buffer. The varyings match positionTextureColor_vert, so the same fragment sources fit
// both.
const char* const positionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KM_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = KM_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const positionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = KM_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Takes one colour for the whole draw from a uniform but writes it to v_fragmentColor, which lets
// positionColor_frag serve here too. The point size matters only when points are drawn.
const char* const position_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = KM_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Multiplies the colour by its alpha before interpolation: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0,
// 0.5), which calls for a blend function meant for premultiplied colour. The attribute is spelled
// a_texcoord here, unlike a_texCoord elsewhere, and attributes are looked up by exact name.
const char* const positionColorLengthTexture_vert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = KM_MVPMatrix * a_position;
}
)";

// Flips the vertical texture coordinate, so 0.25 is sampled at 0.75.
const char* const position3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = KM_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Blends up to four joints per vertex by summing their weighted matrix rows, then transforms the
// position once. Joint 2 uses palette entries 6, 7 and 8. The first weight is applied without a
// test, the other three only when positive. Since w is fixed at 1, the weights must add up to 1 or
// the position is scaled: 0.75 on an unmoved joint and 0.25 on one shifted by 4 in x moves the
// vertex by 1.
const char* const skinPosition3D_vert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

// Three rows of an affine joint matrix per joint.
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

vec4 skinnedPosition()
{
    float weight = a_blendWeight[0];
    int row = int(a_blendIndex[0]) * 3;
    vec4 row1 = u_matrixPalette[row] * weight;
    vec4 row2 = u_matrixPalette[row + 1] * weight;
    vec4 row3 = u_matrixPalette[row + 2] * weight;

    for (int k = 1; k < 4; ++k) {
        weight = a_blendWeight[k];
        if (weight > 0.0) {
            row = int(a_blendIndex[k]) * 3;
            row1 += u_matrixPalette[row] * weight;
            row2 += u_matrixPalette[row + 1] * weight;
            row3 += u_matrixPalette[row + 2] * weight;
        }
    }

    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
}

void main()
{
    gl_Position = KM_MVPMatrix * skinnedPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

const char* const positionTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(KM_Texture0, v_texCoord);
}
)";

// Tests the texture's own alpha before the vertex colour is applied, so fading the vertex colour
// does not discard more texels. With a threshold of 0.5, a texel of alpha 0.5 is dropped and one
// of 0.6 is drawn.
const char* const positionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float KM_alpha_value;

void main()
{
    vec4 texColor = texture2D(KM_Texture0, v_texCoord);
    // Texels at or below the threshold leave the framebuffer (and depth) untouched.
    if (texColor.a <= KM_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* const positionColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const char* const positionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KM_Texture0, v_texCoord);
}
)";

// Tints by a uniform, so it works with positionTexture_vert, which passes no colour.
const char* const positionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KM_Texture0, v_texCoord) * u_color;
}
)";

const char* const positionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    // Alpha-only textures tint with the vertex colour.
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(KM_Texture0, v_texCoord).a);
}
)";

// step gives 0 or 1 and scales all four channels, so pixels outside the circle are written as
// transparent black, not discarded.
const char* const positionColorLengthTexture_frag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    // Inside the unit circle of the coordinates (its edge included) the colour; outside, nothing.
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

const char* const labelDistanceFieldNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(KM_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Mixes from effect to text colour across the glyph edge, while mu extends the visible area
// outward. The square root makes the glow start at a distance of 0.25: at 0.36, alpha is 0 and mu
// is smoothstep of 0.6, about 0.1, so a faint effect colour shows.
const char* const labelDistanceFieldGlow_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(KM_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

const char* const labelNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
                   vec4(u_textColor.rgb, u_textColor.a * texture2D(KM_Texture0, v_texCoord).a);
}
)";

// Red decides whether a pixel is drawn at all, so glyph texels need red above 0 as well as alpha.
// A font alpha of 0.25 gives one quarter text colour and three quarters effect colour.
const char* const labelOutline_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    // The glyph lives in alpha, its outline in red.
    vec4 texel = texture2D(KM_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// Reads no varying, so it links with either 3D vertex source and leaves their texture coordinate
// unused.
const char* const color3D_frag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

const char* const colorTexture3D_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KM_Texture0, TextureCoordOut) * u_color;
}
)";

}  // namespace kumo::shaders
