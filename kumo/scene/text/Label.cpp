/*
 * Builds and lays out text nodes, either as glyph quads batched per page of a shared font atlas or
 * as one sprite holding the whole rendered string. Font setters fetch a counted atlas reference
 * and pass it to setFontAtlas, which swaps the page texture, takes over the line height and marks
 * the layout stale. Text and box setters only store values and set _contentDirty. updateContent
 * then restores the text as set and runs alignText, which clears old quads, prepares glyphs, adds
 * page batch nodes, positions letters and writes their quads in that order. _batchNodes,
 * _lettersInfo and _letterCount are shared by these steps, so changing one step's order affects
 * the next.
 */
#include "kumo/scene/text/Label.h"

#include "kumo/foundation/NumberUtils.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/scene/text/Font.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontAtlasCache.h"
#include "kumo/scene/text/LabelTextFormatter.h"
#include "kumo/scene/sprites/Sprite.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace kumo {

// Creation

Label* Label::create() {
    auto* label = new (std::nothrow) Label();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

// The label joins the autorelease pool only once the font has loaded. A missing file or a refused
// font therefore ends in a plain delete, since nothing else owns the label yet.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr) {
        return nullptr;
    }
    if (FileUtils::getInstance()->isFileExist(fontFile)) {
        const TTFConfig config(fontFile.c_str(), utils::wholeNonNegativeInt(fontSize), GlyphCollection::DYNAMIC, nullptr, false, 0);
        if (label->setTTFConfig(config)) {
            label->setDimensions(utils::wholeNonNegativeUnsigned(dimensions.width), utils::wholeNonNegativeUnsigned(dimensions.height));
            label->setString(text);
            label->autorelease();
            return label;
        }
    }
    delete label;
    return nullptr;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, const TextHAlignment& hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, TextVAlignment::TOP);
    if (label == nullptr) {
        return nullptr;
    }
    if (label->setBMFontFilePath(fntFile, imageOffset)) {
        // A label with a box width already wraps at that width, and setMaxLineWidth would ignore
        // the call. Zero and negative widths both become 0, which means no wrapping; casting -1
        // straight to unsigned would give a huge wrap width instead.
        if (label->_labelWidth == 0) {
            label->setMaxLineWidth(maxLineWidth > 0 ? static_cast<unsigned int>(maxLineWidth) : 0u);
        }
        label->setString(text);
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// The reset in the body undoes part of the initialiser list: the atlas is given back and the
// pointer cleared. Alignment and the two shader flags survive it. reset also puts the label into
// _batchNodes as entry 0, which the layout code relies on.
Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    reset();

    // The callback holds a raw pointer to this label, so the listener is registered against the
    // label as its scene-graph node and must not outlive it.
    auto* purgeListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS,
                                                      [this](EventCustom* event) { onFontAtlasPurged(event); });
    if (purgeListener != nullptr && _eventDispatcher != nullptr) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(purgeListener, this);
    }
}

Label::~Label() {
    giveBackAtlas(_fontAtlas);
    _fontAtlas = nullptr;
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
}

// Accepts null, so callers can pass _fontAtlas unchecked. The reference is spent afterwards: a
// caller has to clear or overwrite its pointer, or the same reference would be given back twice.
void Label::giveBackAtlas(FontAtlas* atlas) {
    if (atlas != nullptr && !FontAtlasCache::releaseFontAtlas(atlas)) {
        atlas->release();
    }
}

// Runs both at construction and when a font setter fails. It touches font, effects, colours and
// children but leaves the text, alignment, box and wrap width alone, so a label whose font failed
// still knows what it was meant to show.
void Label::reset() {
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    // The list is cut back to the label before the children are removed below, because its other
    // entries point at child batch nodes.
    _batchNodes.clear();
    _batchNodes.push_back(this);
    giveBackAtlas(_fontAtlas);
    _fontAtlas = nullptr;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currentEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    removeAllChildrenWithCleanup(true);
    // Both sprites were children and have just been removed, so these plain pointers must not be
    // used again.
    _textSprite = nullptr;
    _shadowNode = nullptr;
    if (_reusedLetter != nullptr) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipToMargins = false;
    _blendFuncDirty = false;
}

// Shows the text as laid out, including line feeds added by wrapping. If the UTF-16 text cannot be
// converted, the quotes stay empty rather than holding a partial string.
std::string Label::getDescription() const {
    std::string text;
    if (!StringUtils::UTF16ToUTF8(_utf16Text, text)) {
        text.clear();
    }
    std::string description = "<Label | Tag = " + std::to_string(_tag) + ", Label = '";
    description += text;
    description += "'>";
    return description;
}

// Fonts

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    // The type has to be set before setFontAtlas, which leaves effect and shader alone for TTF
    // labels. They are chosen below instead, once the new configuration is stored and its outline
    // size is known.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    if (_fontConfig.outlineSize < 1) {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (ttfConfig.distanceFieldEnabled) {
            // Distance-field glyphs are resized by node scale. A font size of 25 with a content
            // scale factor of 2 gives 25 / 50 * 2 = 1, while 30 with a factor of 1 gives 0.6.
            // Node::setScale is called by name to bypass Label's own override.
            _fontScale = static_cast<float>(_fontConfig.fontSize) / 50.0f *
                         Director::getInstance()->getContentScaleFactor();
            Node::setScale(_fontScale);
        }
    } else {
        // An outline excludes distance-field drawing. setFontAtlas may just have set both shader
        // flags from the arguments, so they are cleared again here, and the stored configuration
        // is changed to agree with them.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currentEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // Set before setFontAtlas, which reads the type: anything other than TTF is put back to the
    // normal effect and gets its shader there.
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Common end of the three setCharMap overloads, which differ only in how the cache finds the
// atlas. The type is set first for the same reason as in setBMFontFilePath.
bool Label::useCharMapAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// Takes over the caller's reference in every case. If the atlas is already in use, only the
// surplus reference is returned, and the flags, line height and layout stay as they are. Null
// leaves the label with no atlas and only itself in _batchNodes.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        // The lookup that found it took one more reference than the label needs.
        giveBackAtlas(atlas);
        return;
    }
    // The new atlas arrives with its own reference, so returning the old one first cannot take the
    // new one away.
    giveBackAtlas(_fontAtlas);
    _fontAtlas = atlas;
    // Pages of the previous atlas must not draw glyphs of this one.
    dropPageBatchNodes();
    if (_fontAtlas == nullptr) {
        return;
    }

    Texture2D* page0 = _fontAtlas->getTexture(0);
    // The label is itself the batch node for page 0. The first atlas has to initialise that part;
    // later ones only exchange the texture.
    if (_textureAtlas != nullptr) {
        _textureAtlas->setTexture(page0);
    } else {
        initWithTexture(page0, 30);
    }
    // Glyph pages with premultiplied alpha are blended with GL_ONE: unless the quad colours
    // are premultiplied by the opacity too, a fading text would keep its full colour (a
    // white text under a parent at opacity 0 would still be drawn white).
    const bool premultiplied = page0 != nullptr && page0->hasPremultipliedAlpha() &&
                               _blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src &&
                               _blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst;
    if (premultiplied != _opacityModifyRGB) {
        setOpacityModifyRGB(premultiplied);
    }
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter != nullptr) {
            _reusedLetter->setOpacityModifyRGB(_opacityModifyRGB);
            // This sprite is a tool for building quads and is never added as a child, so the label
            // holds its own reference until reset or the destructor releases it. Its top-left
            // anchor matches LetterInfo::position, which is the cell's top-left corner.
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        }
    }
    if (_reusedLetter != nullptr) {
        _reusedLetter->setBatchNode(this);
    }
    // A height given through setLineHeight lasts only until the next change of atlas, when the
    // font's own value replaces it.
    _commonLineHeight = _fontAtlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Only records the change. An atlas in use stays until updateFont drops it.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize != _systemFontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// Starts at 1 because entry 0 is the label, which is not its own child. Node::removeChild is the
// counterpart of the Node::addChild in alignText that attached these nodes.
void Label::dropPageBatchNodes() {
    for (std::size_t page = 1; page < _batchNodes.size(); ++page) {
        Node::removeChild(_batchNodes[page], true);
    }
    _batchNodes.clear();
    _batchNodes.push_back(this);
}

// With _fontAtlas null, the next updateContent takes the branch that renders the string into a
// sprite.
void Label::updateFont() {
    if (_fontAtlas != nullptr) {
        dropPageBatchNodes();
        giveBackAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

// The event carries the purged atlas as user data, so labels using another atlas ignore it. Page
// batch nodes are discarded with the other children, and alignText then prepares the glyphs again
// and recreates the nodes for the pages that now exist.
void Label::onFontAtlasPurged(EventCustom* event) {
    if (_fontAtlas == nullptr || _currentLabelType != LabelType::TTF || event == nullptr ||
        event->getUserData() != _fontAtlas) {
        return;
    }
    removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    _batchNodes.clear();
    _batchNodes.push_back(this);
    alignText();
}

// For the normal effect, distance field takes precedence over the A8 shader. A glow without a
// distance field names no program, so the current one stays. The uniform lookup comes last because
// locations belong to one particular program.
void Label::updateShaderProgram() {
    const char* programName = nullptr;
    switch (_currentEffect) {
        case LabelEffect::NORMAL:
            programName = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                          : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                            : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            break;
        case LabelEffect::OUTLINE:
            programName = GLProgram::SHADER_NAME_LABEL_OUTLINE;
            break;
        case LabelEffect::GLOW:
            if (_useDistanceField) {
                programName = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            }
            break;
        default:
            return;
    }
    if (programName != nullptr) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(programName));
    }
    findColorUniforms();
}

void Label::findColorUniforms() {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    if (program->getProgram() == 0) {
        // Not built yet (no GL context): any location GL gave now would be made up.
        _effectColorLocation = -1;
        _textColorLocation = -1;
        _waitsForContext = true;
        return;
    }
    const bool readsEffectColor = _currentEffect == LabelEffect::OUTLINE ||
                                  (_currentEffect == LabelEffect::GLOW && _useDistanceField);
    if (readsEffectColor) {
        _effectColorLocation = glGetUniformLocation(program->getProgram(), "u_effectColor");
    }
    // GL returns -1 for a uniform the program does not use, and setting a uniform at location -1
    // is silently ignored, so no separate check is needed here.
    _textColorLocation = glGetUniformLocation(program->getProgram(), "u_textColor");
}

// Glyph pages come first, then the program. The waiting flag is cleared only when both are ready,
// so an early return leaves it set for another attempt.
void Label::catchUpWithContext() {
    if (_fontAtlas != nullptr && !_fontAtlas->makeWaitingPages()) {
        return;  // still no context
    }
    GLProgram* program = getGLProgram();
    if (program != nullptr && program->getProgram() == 0) {
        return;
    }
    _waitsForContext = false;
    findColorUniforms();
    // Quads laid out on a page that had no size yet carry no usable texture coordinates.
    _contentDirty = true;
}

// Text and layout

void Label::setString(const std::string& text) {
    // Compared with the UTF-8 text, because _utf16Text may hold line feeds added by wrapping.
    // Conversion goes into a temporary, so both stored forms change together or not at all.
    if (text == _utf8Text) {
        return;
    }
    std::u16string utf16;
    if (!StringUtils::UTF8ToUTF16(text, utf16)) {
        // Showing half of a broken string would hide the fault: keep the old text whole.
        log("Label: the text is not valid UTF-8; the label keeps its text");
        return;
    }
    _utf8Text = text;
    _utf16Text = std::move(utf16);
    _contentDirty = true;
}

// The width also replaces the wrap width, even when it is 0. After setMaxLineWidth(200) on a label
// without a box, setDimensions(0, 50) leaves _maxLineWidth at 0 and wrapping off.
void Label::setDimensions(unsigned int width, unsigned int height) {
    if (width != _labelWidth || height != _labelHeight) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

// Ignored while the box has a width, since that width then governs wrapping.
void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    if (_labelWidth == 0 && maxLineWidth != _maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setClipToMargins(bool clip) {
    if (clip != _clipToMargins) {
        _clipToMargins = clip;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height) {
    if (height != _commonLineHeight) {
        _commonLineHeight = height;
        _contentDirty = true;
    }
}

// Does not mark the layout stale, as colour moves no glyph. The float copy runs from 0 to 1: a
// channel of 51 becomes 0.2.
void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    _textColorF = Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void Label::computeStringNumLines() {
    if (_utf16Text.empty()) {
        _lineCount = 0;
        return;
    }
    int lines = 1;
    // A final line feed ends the last line; it does not start another.
    for (std::size_t i = 0; i + 1 < _utf16Text.size(); ++i) {
        if (_utf16Text[i] == u'\n') {
            ++lines;
        }
    }
    _lineCount = lines;
}

void Label::computeHorizontalKernings() {
    // Cleared before the font check, so a label without a font gets 0 from horizontalKerningAt
    // instead of values from an earlier text.
    _horizontalKernings.clear();
    if (_fontAtlas == nullptr || _fontAtlas->getFont() == nullptr) {
        return;
    }
    int count = 0;
    // The font returns a new array that the caller owns; the array form of unique_ptr frees it
    // with delete[].
    std::unique_ptr<int[]> kernings(_fontAtlas->getFont()->getHorizontalKerningForTextUTF16(_utf16Text, count));
    if (kernings != nullptr && count > 0) {
        _horizontalKernings.assign(kernings.get(), kernings.get() + count);
    }
}

int Label::horizontalKerningAt(std::size_t index) const {
    return index < _horizontalKernings.size() ? _horizontalKernings[index] : 0;
}

// Fills one slot and counts one letter, whichever index is given. A layout pass must therefore
// start from a count of 0 and record each index once, or updateQuads would walk the wrong range.
// The index must not be negative. atlasIndex is left for updateQuads to assign.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex) {
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size()) {
        _lettersInfo.resize(index + 1);
    }
    LetterInfo& info = _lettersInfo[index];
    info.def = letterDef;
    info.position = point;
    info.contentSize = Size(letterDef.width, letterDef.height);
    ++_letterCount;
    return letterDef.validDefinition;
}

// Keeps a slot for a character without a glyph, so later letters keep their indices. Only the
// valid flag is cleared; position, size and atlasIndex may still be those of an earlier layout, so
// readers must check the flag first.
bool Label::recordPlaceholderInfo(int spriteIndex) {
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size()) {
        _lettersInfo.resize(index + 1);
    }
    _lettersInfo[index].def.validDefinition = false;
    ++_letterCount;
    return false;
}

void Label::updateContent() {
    std::u16string utf16;
    // The wrapping pass may have added line feeds: start again from the text as set.
    if (StringUtils::UTF8ToUTF16(_utf8Text, utf16)) {
        _utf16Text = std::move(utf16);
    }
    // Line count and kernings are both derived from _utf16Text, so they follow its restoration.
    computeStringNumLines();
    if (_fontAtlas != nullptr) {
        computeHorizontalKernings();
    }
    // These sprites belong to a previous system-font rendering. They go before either branch
    // below, so old and new text are never shown together.
    if (_textSprite != nullptr) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowNode != nullptr) {
            Node::removeChild(_shadowNode, true);
            _shadowNode = nullptr;
        }
    }
    if (_fontAtlas != nullptr) {
        // alignText returns at once on an empty text, so quads and letter count are cleared here.
        // The size falls back to the box: a label 200 wide with free height becomes 200 by 0.
        if (_utf16Text.empty()) {
            // An empty text leaves nothing of the previous layout behind.
            _letterCount = 0;
            for (SpriteBatchNode* batch : _batchNodes) {
                if (batch->getTextureAtlas() != nullptr) {
                    batch->getTextureAtlas()->removeAllQuads();
                }
            }
            refreshLetterSprites();
            setContentSize(Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight)));
        } else {
            alignText();
        }
    } else {
        createSpriteWithFontDefinition();
    }
    _contentDirty = false;
}

void Label::alignText() {
    if (_fontAtlas == nullptr || _utf16Text.empty()) {
        return;
    }
    // updateQuads uses each atlas's current quad count as the next free index, so every page has
    // to start empty.
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch->getTextureAtlas() != nullptr) {
            batch->getTextureAtlas()->removeAllQuads();
        }
    }
    // Runs before the page list is read, so pages that hold the new glyphs get a batch node in
    // this same pass.
    _fontAtlas->prepareLetterDefinitions(_utf16Text);
    if (_fontAtlas->hasPagesWaitingForContext()) [[unlikely]] {
        _waitsForContext = true;
    }

    const auto& pages = _fontAtlas->getTextures();
    // Entry n draws page n, so nodes are only appended. With three pages and just the label in the
    // list, nodes for pages 1 and 2 are added. On failure the loop stops instead of skipping a
    // page, which would shift the later indices.
    while (_batchNodes.size() < pages.size()) {
        Texture2D* page = _fontAtlas->getTexture(static_cast<int>(_batchNodes.size()));
        SpriteBatchNode* batch = page != nullptr ? SpriteBatchNode::createWithTexture(page, 29) : nullptr;
        if (batch == nullptr) {
            break;
        }
        batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batch->setPosition(Vec2::ZERO);
        // Called on Node directly because Label's own addChild does not accept children.
        Node::addChild(batch, 0, -1);
        _batchNodes.push_back(batch);
    }

    LabelTextFormatter::createStringSprites(this);
    // The first pass measures the text unwrapped. With a wrap width of 200, a result 300 wide is
    // broken into lines and laid out again, while one exactly 200 wide is kept.
    if (_maxLineWidth != 0 && _contentSize.width > static_cast<float>(_maxLineWidth) &&
        LabelTextFormatter::multilineText(this)) {
        LabelTextFormatter::createStringSprites(this);
    }
    // A box width gives even a single line something to align against. Without one, only several
    // lines that are not left aligned need this pass.
    if (_labelWidth != 0 || (_lineCount > 1 && _hAlignment != TextHAlignment::LEFT)) {
        LabelTextFormatter::alignText(this);
    }

    // The order matters: letter sprites are first matched to the new layout, updateQuads then
    // assigns each glyph's atlasIndex, and only after that can relinkLetterSprites hand those
    // indices on.
    refreshLetterSprites();
    updateQuads();
    relinkLetterSprites();
    updateColor();
}

// Moves one shared sprite through all valid letters and copies its quad into the right page's
// atlas, so no sprite per character is needed. Entries beyond _letterCount are left over from
// longer texts and are not visited.
void Label::updateQuads() {
    if (_reusedLetter == nullptr) {
        return;
    }
    for (int i = 0; i < _letterCount; ++i) {
        LetterInfo& info = _lettersInfo[static_cast<std::size_t>(i)];
        if (!info.def.validDefinition) {
            continue;
        }
        const int page = info.def.textureID;
        if (page < 0 || static_cast<std::size_t>(page) >= _batchNodes.size()) {
            continue;  // a page whose batch node could not be made draws nothing
        }
        SpriteBatchNode* batch = _batchNodes[static_cast<std::size_t>(page)];
        _reusedRect = Rect(info.def.U, info.def.V, info.def.width, info.def.height);
        // The texture coordinates are taken from the batch's page.
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.position);
        // Quads are appended, and indices count separately for each page: letters on pages 0, 1
        // and 0 get the indices 0, 0 and 1.
        info.atlasIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        batch->insertQuadFromSprite(_reusedLetter, info.atlasIndex);
    }
    // Back to the label, which outlives it: a page batch node may be dropped later.
    _reusedLetter->setBatchNode(this);
}

}  // namespace kumo
