#pragma once

#include "kumo/ui/Widget.h"

#include <string>

namespace kumo::ui {

/// One image, as a plain sprite or as a nine-slice sprite that stretches to any size.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType);

    /// An empty name is ignored; a missing image leaves the renderer empty.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    /// Refused while nine-sliced.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override { return _imageRenderer; }
    Size getVirtualRendererSize() const override { return _imageTextureSize; }

protected:
    ImageView() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _scale9Enabled = false;
    Rect _capInsets;
    Node* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

}  // namespace kumo::ui
