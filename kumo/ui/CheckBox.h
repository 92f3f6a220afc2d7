/*
 * Declares a checkbox whose five images live in parallel arrays, all indexed by the Image enum. A
 * loader fills one slot of the name, type and sprite arrays and raises that slot's dirty flag,
 * which adaptRenderers clears once it has dealt with the image. The selection is held apart from
 * the images: code can set it silently, while a tap also notifies the single listener.
 */
#pragma once

#include "kumo/ui/Widget.h"

#include <array>
#include <functional>
#include <string>

namespace kumo {
class Sprite;
}

namespace kumo::ui {

/// A box that toggles its cross on each completed tap and reports the new state.
class CheckBox : public Widget {
public:
    // Names the state after the toggle, not the one before it.
    enum class EventType : std::int32_t { SELECTED, UNSELECTED };
    using CheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    // An image passed as an empty string is skipped, so a box can be made with only some of the
    // five.
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    std::string getDescription() const override;
    bool init() override;
    // Runs the plain init first, so the images load into a box that is already unselected.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    /// An empty name is ignored. Only the background sizes the box.
    void loadTextureBackGround(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    /// Shows the cross exactly when selected; sends no event.
    void setSelectedState(bool selected);
    bool getSelectedState() const { return _isSelected; }
    /// Called with the new state after each toggle by touch.
    void addEventListener(const CheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    // Defined in the source file, because converting a Sprite pointer to a Node pointer needs the
    // complete Sprite type, which is only forward-declared here.
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // This getter and the four below return borrowed pointers, null until initRenderer has run.
    Sprite* getBackGroundRenderer() const { return _images[kBackGround]; }
    Sprite* getBackGroundSelectedRenderer() const { return _images[kBackGroundSelected]; }
    Sprite* getFrontCrossRenderer() const { return _images[kFrontCross]; }
    Sprite* getBackGroundDisabledRenderer() const { return _images[kBackGroundDisabled]; }
    Sprite* getFrontCrossDisabledRenderer() const { return _images[kFrontCrossDisabled]; }

protected:
    CheckBox();

    // Unscoped, so the values index the arrays without a cast. A new image needs a value here and
    // a larger size in each of the four arrays below, whose length 5 is written out.
    enum Image : std::size_t { kBackGround, kBackGroundSelected, kFrontCross, kBackGroundDisabled, kFrontCrossDisabled };

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // Does not resize the box; loadTextureBackGround adds that step for its own image.
    void loadImage(Image image, const std::string& name, TextureResType texType);
    /// Shows or hides every image but the front cross.
    void showImages(bool backGround, bool backGroundSelected, bool backGroundDisabled, bool frontCrossDisabled);
    void selectedEvent();
    void unSelectedEvent();

    // Plain pointers without a retain of their own: the sprites are added as protected children in
    // initRenderer.
    std::array<Sprite*, 5> _images{};
    // Starts as true so that the setSelectedState(false) in init counts as a change and hides the
    // cross.
    bool _isSelected = true;
    // Holds one listener; adding another replaces it, and an empty function turns notification
    // off.
    CheckBoxCallback _checkBoxEventCallback;
    std::array<TextureResType, 5> _texTypes{};
    std::array<std::string, 5> _fileNames;
    // Starts all true, so the first adaptRenderers handles each sprite even if nothing was loaded.
    std::array<bool, 5> _adaptDirty{true, true, true, true, true};
};

}  // namespace kumo::ui
