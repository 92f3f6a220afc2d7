/*
 * Declares a widget that keeps a whole percentage and shows it through three renderers: bar,
 * progress image and ball. Touch overrides turn a world point into a percent through percentAt and
 * report changes to a single listener, while setPercent changes the value silently. Texture names,
 * source kinds and cap insets are stored beside the nodes, and two dirty flags record which image
 * still has to be fitted to the widget's size.
 */
#pragma once

#include "kumo/ui/Widget.h"

#include <functional>
#include <string>

namespace kumo {
class Sprite;
}

namespace kumo::ui {

/// A whole-number percentage shown by a progress image over a bar image, with a ball the
/// finger drags. Only the ball starts a touch.
class Slider : public Widget {
public:
    enum class EventType : std::int32_t { ON_PERCENTAGE_CHANGED };
    using SliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();

    std::string getDescription() const override;
    bool init() override;

    /// An empty name is ignored.
    void loadBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // One texType covers all three images. Use the single-image functions below when the ball
    // states come from different kinds of source.
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    /// Clamped to 0..100; sends no event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    /// Called after each change made by touch.
    void addEventListener(const SliderCallback& callback) { _sliderEventListener = callback; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsetsBarRenderer(const Rect& capInsets);
    // Returns a reference to the member, so it shows later changes and must not outlive the
    // slider.
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    /// Refused while nine-sliced.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override { return _barRenderer; }
    Size getVirtualRendererSize() const override;
    /// Whether the point is on the ball.
    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Node* getBarRenderer() const { return _barRenderer; }
    Node* getProgressBarRenderer() const { return _progressBarRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }

protected:
    Slider();

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    /// The percent of the bar under a world point, truncated.
    int percentAt(const Vec2& worldPoint) const;
    void percentChangedEvent();
    void showBall(bool normal, bool pressed, bool disabled);

    // Typed as plain Node, so code here must not assume a Sprite, unlike the three ball images
    // below. Null at first.
    Node* _barRenderer = nullptr;
    Node* _progressBarRenderer = nullptr;
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    // Starts at 0, so arithmetic that divides by it has to allow for that value.
    float _barLength = 0.0f;
    // Whole percents only: a touch at 49.9 percent of the bar counts as 49, because percentAt
    // truncates.
    int _percent = 0;
    bool _scale9Enabled = false;
    // Each name belongs with the TextureResType of the same image further down; loading an image
    // takes both.
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    // Holds one listener: adding another replaces it. It is empty until then, and calling an empty
    // std::function throws, so test it first.
    SliderCallback _sliderEventListener;
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    // Both flags start true so that the first adaptRenderers has both images to fit. They are
    // separate because either image can change alone.
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

}  // namespace kumo::ui
