#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/studio/reader/WidgetReaderProtocol.h"
#include "kumo/ui/Widget.h"

#include <functional>
#include <string>

namespace studio {

/// A texture name and where it points, read from an image reference of the options.
struct ResourceData {
    std::string name;
    kumo::ui::Widget::TextureResType type = kumo::ui::Widget::TextureResType::LOCAL;
};

/// Applies the properties every widget shares (size, position, scale, name, tags, touch,
/// visibility, layout parameter, colour, opacity, anchor, flips), from JSON options or the
/// options node of a binary layout, and resolves the image references of the options.
/// The base of the per-widget readers, and the reader of widgets without one of their own.
///
/// The binary form stages some values in the reader and applies them after the pass. The
/// staged values start afresh for every widget, so nothing carries from one to the next.
class WidgetReader : public kumo::Ref, public WidgetReaderProtocol {
public:
    static WidgetReader* getInstance();
    /// The singleton, for the class registry.
    static kumo::Ref* createInstance();

    ~WidgetReader() override;

    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    /// The colour keys of the JSON form; every per-widget reader's last step.
    virtual void setColorPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    WidgetReader();

    /// Stages a cap-inset key of the binary form; false for any other key.
    bool stageCapInsets(const char* key, const char* value, kumo::Rect* insets) const;

    /// Takes the widget's position, opacity and anchor as the staged start; the colour
    /// starts white (set on the widget at once); sizes, percents and the adapt-screen flag
    /// start at zero.
    void stageBasicProperties(kumo::ui::Widget* widget);
    /// Applies the staged values: percents, colour and opacity, size (unless the widget
    /// ignores it), position, anchor.
    void applyBasicProperties(kumo::ui::Widget* widget);
    /// The anchor from "anchorPointX" and "anchorPointY": a missing one keeps its coordinate.
    void setAnchorPointForWidget(kumo::ui::Widget* widget, const rapidjson::Value& options);

    /// The image name of a JSON resource object's member: the layout's directory plus the
    /// name for a file, the name itself for a sprite frame, else "".
    std::string resolveResourcePath(const rapidjson::Value& resource, const char* key,
                                    kumo::ui::Widget::TextureResType type) const;
    /// The same for a binary resource node (its first child names the image).
    std::string resolveResourcePath(const KsbLoader* loader, const KsbNode* resource,
                                    kumo::ui::Widget::TextureResType type) const;
    /// The image reference under `key` of JSON options: type from "resourceType", name
    /// from "path".
    ResourceData readResource(const rapidjson::Value& options, const char* key) const;
    /// A binary image reference: type from its third child, name from its first.
    ResourceData readResource(const KsbLoader* loader, const KsbNode* resource) const;

    /// One option of the binary pass among the common keys: applied or staged; false when
    /// the key is not one of them.
    bool setBasicPropFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* option,
                                const char* key, const char* value);
    /// The same for the colour keys.
    bool setColorPropFromBinary(kumo::ui::Widget* widget, const char* key, const char* value);

    std::function<int(const char*)> valueToInt;
    std::function<bool(const char*)> valueToBool;
    std::function<float(const char*)> valueToFloat;

    float _sizePercentX = 0.0f;
    float _sizePercentY = 0.0f;
    float _positionPercentX = 0.0f;
    float _positionPercentY = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
    kumo::Color3B _color;
    int _opacity = 255;
    kumo::Vec2 _position;
    bool _isAdaptScreen = false;
    kumo::Vec2 _originalAnchorPoint;

private:
    void setLayoutParameterFromJson(kumo::ui::Widget* widget, const rapidjson::Value& parameter);
    void setLayoutParameterFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* parameter);
};

/// What every property reader class has: one instance, made on first use and never freed,
/// which is also what the class registry hands out under the reader's name.
template <class Reader, class Base>
class ReaderInstance : public Base {
public:
    static Reader* getInstance() {
        static Reader* instance = new Reader();
        return instance;
    }
    static kumo::Ref* createInstance() { return getInstance(); }
};

}  // namespace studio
