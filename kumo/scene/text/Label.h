#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/FontDefinition.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/text/FontLetterDefinition.h"
#include "kumo/scene/text/LabelEffect.h"
#include "kumo/scene/text/LabelProtocol.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"
#include "kumo/scene/text/TTFConfig.h"
#include "kumo/scene/text/TextAlignment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kumo {

class EventCustom;
class FontAtlas;
class Sprite;
class Texture2D;

/// The engine's text node. With a font atlas (TrueType, bitmap font or character map) the
/// label is a sprite batch node of glyph page 0, with one child batch node per further page,
/// and every visible character is one quad laid out by LabelTextFormatter. Without an atlas
/// the whole string is rendered by the platform into one texture (system font).
///
/// Text is UTF-8 at the interface and UTF-16 inside. Changes of text, size, alignment or
/// font only mark the layout stale; it is rebuilt by the next visit, getContentSize or
/// getLetter.
///
/// Main thread only. A label made before any GL context draws once one is current: what it
/// could not make then (glyph pages, its program's uniforms) is made at its first visit with one.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType : int {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };

    /// The layout of one character.
    struct LetterInfo {
        FontLetterDefinition def;
        /// Top-left corner of the glyph cell in label space, points.
        Vec2 position;
        /// Width and height of the cell, points.
        Size contentSize;
        /// Index of its quad in its page's texture atlas.
        int atlasIndex = 0;
    };

    /// Left and top aligned, no font yet (system font "Helvetica" 12).
    static Label* create();
    /// Null when the font file does not exist or cannot be opened.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    /// Null when the bitmap font cannot be loaded. `maxLineWidth` is the wrap width in pixels
    /// (0: no wrapping).
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   const TextHAlignment& hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    /// `atlas`, when given, is a reference handed over to the label (it is given back at once
    /// by the reset that every construction runs).
    explicit Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
                   bool useA8Shader = false);
    ~Label() override;

    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    /// "<Label | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;

    // Fonts: each setter returns true on success; on failure the label is reset to the
    // system font and false is returned.

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    /// Cells of `itemWidth` x `itemHeight` pixels read row by row from the image; the first
    /// cell shows the character `startCharMap`.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    /// The image, cell size and first character from a property list.
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    /// Switches to `atlas`, whose reference the caller hands over.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelType getLabelType() const { return _currentLabelType; }

    // Text and layout

    /// Text that is not valid UTF-8 is refused with a log line: the label keeps its text.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    /// Code units of the text being laid out (line feeds the wrapping added included).
    int getStringLength() const { return static_cast<int>(_utf16Text.size()); }
    /// Lines of the laid-out text; -1 before the first layout.
    int getStringNumLines() const { return _lineCount; }

    /// A fixed box in points; 0 leaves that side free. The width is also the wrap width.
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    unsigned int getWidth() const { return _labelWidth; }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    unsigned int getHeight() const { return _labelHeight; }
    /// Wrap width in pixels; 0 turns wrapping off.
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    /// Trims a TrueType layout to its glyphs' ink: the band above the first line's glyphs
    /// and below the last line's leave the content size, and the text moves down to the
    /// bottom edge. Off at start.
    void setClipToMargins(bool clip);
    bool isClipToMargins() const { return _clipToMargins; }

    /// Line height in pixels (atlas labels).
    void setLineHeight(float height);
    float getLineHeight() const { return _commonLineHeight; }

    /// The colour of TrueType glyphs and of system-font text.
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // Effects. The shadow combines with any effect; the others replace each other.

    /// A hard shadow (`blurRadius` is not used) `offset` points away, in `shadowColor` whose
    /// alpha is the shadow's opacity.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    /// An outline of `outlineSize` pixels around TrueType and system-font glyphs; a size that
    /// is not positive only stores the colour.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    /// A glow around TrueType glyphs, drawn from a distance-field atlas; other labels ignore it.
    virtual void enableGlow(const Color4B& glowColor);
    /// Back to plain glyphs without a shadow.
    virtual void disableEffect();
    bool isShadowEnabled() const { return _shadowEnabled; }

    /// Draws the system-font text as `textDefinition` says from now on, instead of as the
    /// label's own settings say. A shadow in the definition becomes the label's shadow.
    virtual bool setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }

    /// A sprite that drives the quad of one laid-out character, so that it can be moved,
    /// scaled or faded on its own; asking twice gives the same sprite. Null for a system-font
    /// label, an index out of the layout, or a character with no glyph (line feeds).
    virtual Sprite* getLetter(int letterIndex);

    /// Rebuilds the layout now.
    virtual void updateContent();
    /// Lays the glyphs of the text out and builds their quads.
    virtual void alignText();
    /// Picks the shader program that matches the effect and the font.
    virtual void updateShaderProgram();

    // Node overrides

    using SpriteBatchNode::setScale;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    /// The laid-out size: a stale layout is rebuilt first.
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;

    using SpriteBatchNode::addChild;
    /// A label takes no children from outside.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void sortAllChildren() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    // Read access to the layout, for text fields and tests

    int getLetterCount() const { return _letterCount; }
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    const std::u16string& getUTF16Text() const { return _utf16Text; }
    bool isContentDirty() const { return _contentDirty; }
    float getFontScale() const { return _fontScale; }
    LabelEffect getLabelEffect() const { return _currentEffect; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }

protected:
    friend class LabelTextFormatter;

    /// Back to the system font with no atlas, no children and default colours.
    void reset();
    /// Drops the atlas when the system font changed; the next rebuild renders the text.
    void updateFont();
    /// One quad per laid-out glyph, built with the shared letter sprite.
    void updateQuads();
    /// Draws the atlas quads; queued by draw.
    void onDraw(const Mat4& transform, bool transformUpdated);
    /// The atlas quads once more in the shadow colour, at the shadow offset.
    void drawShadowWithoutBlur();
    /// Renders the text with the system font into `_textSprite`, whose size becomes the
    /// label's. A text the device cannot draw leaves no sprite and no size.
    virtual void createSpriteWithFontDefinition();
    /// Draws `_shadowNode` and `_textSprite`, rendering the text again first when the text
    /// colour changed.
    virtual void drawTextSprite(Renderer* renderer, std::uint32_t parentFlags);
    /// The definition the label's own settings give: font, size, box, alignment, colour and
    /// its outline as the stroke.
    void updateFontDefinitionFromLabel();

    // Recording operations of the layout passes

    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void computeStringNumLines();
    void computeHorizontalKernings();
    /// The kerning of the character at `index`, 0 when none is known.
    int horizontalKerningAt(std::size_t index) const;

    std::string _bmFontPath;
    bool _opacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    /// One batch node per atlas page; entry 0 is the label itself.
    std::vector<SpriteBatchNode*> _batchNodes;
    FontAtlas* _fontAtlas = nullptr;
    /// Grown, never shrunk; the first `_letterCount` entries are in use.
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    Sprite* _textSprite = nullptr;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _letterCount = 0;
    float _extraKerning = 0.0f;
    float _commonLineHeight = 0.0f;
    bool _breakWithoutSpace = false;
    std::vector<int> _horizontalKernings;
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    int _lineCount = -1;
    std::u16string _utf16Text;
    std::string _utf8Text;
    float _fontScale = 1.0f;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    LabelEffect _currentEffect = LabelEffect::NORMAL;
    Color4B _effectColor{0, 0, 0, 0};
    Color4F _effectColorF{0.0f, 0.0f, 0.0f, 1.0f};
    GLint _effectColorLocation = -1;
    GLint _textColorLocation = -1;
    CustomCommand _customCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor{0, 0, 0};
    float _shadowOpacity = 0.0f;
    Sprite* _shadowNode = nullptr;
    int _labelOutlineSize = 0;
    FontDefinition _fontDefinition;
    /// The caller supplied `_fontDefinition`: the label no longer derives it.
    bool _fontDefinitionGiven = false;
    Color4B _textColor{255, 255, 255, 255};
    Color4F _textColorF{1.0f, 1.0f, 1.0f, 1.0f};
    bool _clipToMargins = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    /// Laid out or given its program while no GL context was current: the first visit with
    /// one finishes the job. Set only on that rare path.
    bool _waitsForContext = false;

private:
    /// Gives the atlas reference back to the cache (or drops it when the cache does not hold it).
    static void giveBackAtlas(FontAtlas* atlas);
    /// The char-map atlas the cache found, or a reset and false.
    bool useCharMapAtlas(FontAtlas* atlas);
    void onFontAtlasPurged(EventCustom* event);
    /// Removes the batch nodes of pages after the first; the label alone remains.
    void dropPageBatchNodes();
    /// Removes the letter sprites that no longer match the layout and points the others at
    /// their new glyphs.
    void refreshLetterSprites();
    /// Gives the surviving letter sprites the atlas index of their glyph's new quad.
    void relinkLetterSprites();
    /// Looks up the colour uniforms of the label's program; an unbuilt one waits for a context.
    void findColorUniforms();
    /// Makes what waited for a GL context, when one is current, and lays the text out again.
    void catchUpWithContext();
};

}  // namespace kumo
