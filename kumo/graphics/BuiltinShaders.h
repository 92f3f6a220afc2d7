#pragma once
// Source texts of the built-in shader programs. Each is compiled behind GLProgram's
// precision line and built-in uniform header, so the KM_ uniforms are declared there.

namespace kumo::shaders {

// Vertex stages.
extern const char* const positionTextureColor_vert;        // MVP; colour and texture coordinates
extern const char* const positionTextureColor_noMVP_vert;  // projection only
extern const char* const positionColor_vert;
extern const char* const positionTexture_vert;
extern const char* const position_uColor_vert;             // colour and point size from uniforms
extern const char* const positionColorLengthTexture_vert;  // premultiplies its colour
extern const char* const position3D_vert;                  // texture y flipped
extern const char* const skinPosition3D_vert;              // four-joint skinning

// Fragment stages.
extern const char* const positionTextureColor_frag;
extern const char* const positionTextureColorAlphaTest_frag;
extern const char* const positionColor_frag;
extern const char* const positionTexture_frag;
extern const char* const positionTexture_uColor_frag;
extern const char* const positionTextureA8Color_frag;
extern const char* const positionColorLengthTexture_frag;
extern const char* const labelDistanceFieldNormal_frag;
extern const char* const labelDistanceFieldGlow_frag;
extern const char* const labelNormal_frag;
extern const char* const labelOutline_frag;
extern const char* const color3D_frag;
extern const char* const colorTexture3D_frag;

}  // namespace kumo::shaders
