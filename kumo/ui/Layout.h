#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/GroupCommand.h"
#include "kumo/ui/Widget.h"

#include <array>
#include <functional>

namespace kumo {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace kumo

namespace kumo::ui {

class LayoutManager;

/// What a layout manager works on.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    /// A fresh manager for the layout type, or null for absolute placement.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

/// The container widget: an optional background (a solid or gradient colour and an image,
/// plain or nine-sliced), clipping of its children to its rectangle by stencil or scissor,
/// and placement of its Widget children absolutely, in a column, in a row or relative to
/// the layout and to each other. Placement runs at the next visit after a change.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : std::int32_t { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType : std::int32_t { STENCIL, SCISSOR };
    enum class BackGroundColorType : std::int32_t { NONE, SOLID, GRADIENT };

    static Layout* create();
    ~Layout() override;

    std::string getDescription() const override;

    // Children: a Widget child gets the layout parameter its layout type needs.

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Background

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _color; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const { return _colorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    /// An empty name is ignored; a missing image leaves the background image empty.
    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    void setBackGroundImageOpacity(GLubyte opacity);
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Node* getBackGroundImageRenderer() const { return _backGroundImage; }
    LayerColor* getBackGroundColorLayer() const { return _colorRender; }
    LayerGradient* getBackGroundGradientLayer() const { return _gradientRender; }

    // Clipping

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    /// The clipping rectangle in world coordinates, cut to the clipping layouts above.
    const Rect& getClippingRect();

    // Placement

    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }
    /// Places the children again at the next visit.
    void requestDoLayout() { _doLayoutDirty = true; }

    // Focus

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }

    /// Picks the child index that receives focus passed into this layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // Node

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Widget::visit;

protected:
    Layout();

    void onSizeChanged() override;
    void childLayoutChanged() override { _doLayoutDirty = true; }
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /// Gives a Widget child the layout parameter the layout type needs, when it lacks one.
    void supplyTheLayoutParameterLackToChild(Widget* child);

    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void setStencilClippingSize(const Size& size);
    void onBeforeVisitStencil();
    void drawFullScreenQuadClearStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    // Focus helpers (LayoutFocus.cpp)
    bool isLastInContainer(Widget* widget, FocusDirection direction) const;
    bool ancestorLoopsFocus(Widget* widget, FocusDirection direction) const;
    Widget* passFocusToChildWidget(FocusDirection direction, Widget* current);
    void choosePassFocusSearch(FocusDirection direction, Widget* base);
    Widget* firstNonLayoutWidget() const;
    Widget* nextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* previousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* takeFocus(FocusDirection direction, Widget* current, Widget* next);
    Widget* childWidgetFromIndex(int start) const;
    bool hasFocusableChild() const;
    int findFirstFocusableChildIndex() const;
    int findNearestChildIndex(FocusDirection direction, Widget* base) const;
    int findFarthestChildIndex(FocusDirection direction, Widget* base) const;
    float nearestDistanceTo(Widget* base) const;
    float farthestDistanceTo(Widget* base) const;
    static Vec2 worldCenterOf(Widget* widget);
    Size accumulatedLayoutSize() const;

    bool _clippingEnabled = false;
    bool _backGroundScale9Enabled = false;
    Node* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _color = Color3B::WHITE;
    Color3B _startColor = Color3B::WHITE;
    Color3B _endColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    GLubyte _colorOpacity = 255;
    Size _backGroundImageTextureSize;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _doLayoutDirty = true;
    bool _clippingRectDirty = true;

    // GL state saved around the stencil pass.
    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~GLuint{0};
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~GLuint{0};
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    // GL state saved around the scissor pass, so that a nested pass gives it back.
    GLboolean _scissorOldState = GL_FALSE;
    std::array<GLint, 4> _clippingOldRect{};

    Color3B _backGroundImageColor = Color3B::WHITE;
    GLubyte _backGroundImageOpacity = 255;
    GLint _mask_layer_le = 0;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

    /// Stencil-clipped layouts being drawn, minus one.
    static int s_layer;

private:
    void addBackGroundImage();
    void removeBackGroundImage();
    /// Where the clipping rectangle was last worked out from.
    AffineTransform _clippingWorldTransform{};
    Rect _clippingParentRect;
};

}  // namespace kumo::ui
