/*
 * Applies the properties that widgets have in common, from JSON or from binary options. JSON
 * values can be looked up by key, so they go to the widget in a fixed order. Binary options arrive
 * one by one in file order, so values that belong together are staged in members:
 * stageBasicProperties resets them, the walk fills them, and applyBasicProperties writes them out.
 * That staging area lives on the reader object, so one widget must be finished before the same
 * reader starts another. The remaining functions read layout parameters, cap insets and texture
 * resources for both formats.
 */
#include "kumo/studio/reader/WidgetReader.h"

#include "kumo/foundation/Director.h"
#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"

#include <cstring>

namespace studio {

WidgetReader* WidgetReader::getInstance() {
    // Created on the first call and kept from then on; C++ guarantees a single initialisation even
    // if several threads arrive at once. Everyone who calls this shares the object, and with it
    // the staged values.
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

// Hands out the shared instance, not a fresh object, so two callers get the same pointer.
kumo::Ref* WidgetReader::createInstance() { return getInstance(); }

WidgetReader::WidgetReader()
    : valueToInt(ksbInt), valueToBool(ksbBool), valueToFloat(ksbFloat), _color(kumo::Color3B::BLACK) {}

WidgetReader::~WidgetReader() = default;

void WidgetReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    const JsonHelper* json = JsonHelper::getInstance();
    // Written only when the key exists, so a layout that does not mention it leaves the widget's
    // own setting alone. Most keys below are written even when absent, using the helper's default.
    if (isPresent(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(json->getBoolValue(options, "ignoreSize"));
    }
    widget->setSizeType(sizeType(json->getIntValue(options, "sizeType")));
    widget->setPositionType(positionType(json->getIntValue(options, "positionType")));
    widget->setSizePercent(kumo::Vec2(json->getFloatValue(options, "sizePercentX"),
                                      json->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(kumo::Vec2(json->getFloatValue(options, "positionPercentX"),
                                          json->getFloatValue(options, "positionPercentY")));
    // The window size takes the place of the width and height keys, which are then not read.
    if (json->getBoolValue(options, "adaptScreen")) {
        widget->setContentSize(kumo::Director::getInstance()->getWinSize());
    } else {
        widget->setContentSize(kumo::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    }
    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(kumo::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // The explicit default of 1 keeps a widget at its normal size when the layout gives no scale.
    widget->setScaleX(json->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation"));
    // A missing key must not hide or show the widget, so its present state is kept.
    if (isPresent(options, "visible")) {
        widget->setVisible(json->getBoolValue(options, "visible"));
    }
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));
    const rapidjson::Value& parameter = json->getSubDictionary(options, "layoutParameter");
    if (json->isValid(parameter)) {
        setLayoutParameterFromJson(widget, parameter);
    }
}

// Colour keys are not part of setPropsFromJsonDictionary above; a caller that wants them has to
// make this call as well.
void WidgetReader::setColorPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    applyColorKeys(widget, options);
}

void WidgetReader::setAnchorPointForWidget(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    applyAnchorPoint(widget, options);
}

void WidgetReader::setLayoutParameterFromJson(kumo::ui::Widget* widget, const rapidjson::Value& parameter) {
    const JsonHelper* json = JsonHelper::getInstance();
    kumo::ui::LayoutParameter* result = nullptr;
    // Type 1 builds a linear parameter and type 2 a relative one. With any other type the function
    // returns before the margins, and the widget keeps the layout parameter it had.
    switch (json->getIntValue(parameter, "type")) {
    case 1: {
        auto* linear = kumo::ui::LinearLayoutParameter::create();
        linear->setGravity(linearGravity(json->getIntValue(parameter, "gravity")));
        result = linear;
        break;
    }
    case 2: {
        auto* relative = kumo::ui::RelativeLayoutParameter::create();
        relative->setRelativeName(json->getStringValue(parameter, "relativeName"));
        relative->setRelativeToWidgetName(json->getStringValue(parameter, "relativeToName"));
        relative->setAlign(relativeAlign(json->getIntValue(parameter, "align")));
        result = relative;
        break;
    }
    default:
        return;
    }
    // Margins are common to both kinds, so they are set once here. The order is left, top, right,
    // bottom, with the bottom one stored under "marginDown".
    result->setMargin(kumo::ui::Margin(json->getFloatValue(parameter, "marginLeft"),
                                       json->getFloatValue(parameter, "marginTop"),
                                       json->getFloatValue(parameter, "marginRight"),
                                       json->getFloatValue(parameter, "marginDown")));
    widget->setLayoutParameter(result);
}

void WidgetReader::setLayoutParameterFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader,
                                                const KsbNode* parameter) {
    // The type may come after the fields that depend on it, so both kinds are filled side by side
    // and the choice is made at the end. If "gravity" arrives before "type", for example, the
    // value is already in the linear parameter when type 1 turns up.
    auto* linear = kumo::ui::LinearLayoutParameter::create();
    auto* relative = kumo::ui::RelativeLayoutParameter::create();
    kumo::ui::Margin margin;
    // Matches neither kind, so a node without a type leaves the widget's layout parameter
    // unchanged.
    int type = -1;
    forEachOption(loader, parameter, [&](const KsbNode*, const char* key, const char* value) {
        if (std::strcmp(key, "type") == 0) {
            type = valueToInt(value);
        } else if (std::strcmp(key, "gravity") == 0) {
            linear->setGravity(linearGravity(valueToInt(value)));
        } else if (std::strcmp(key, "relativeName") == 0) {
            relative->setRelativeName(value);
        } else if (std::strcmp(key, "relativeToName") == 0) {
            relative->setRelativeToWidgetName(value);
        } else if (std::strcmp(key, "align") == 0) {
            relative->setAlign(relativeAlign(valueToInt(value)));
        } else if (std::strcmp(key, "marginLeft") == 0) {
            margin.left = valueToFloat(value);
        } else if (std::strcmp(key, "marginTop") == 0) {
            margin.top = valueToFloat(value);
        } else if (std::strcmp(key, "marginRight") == 0) {
            margin.right = valueToFloat(value);
        } else if (std::strcmp(key, "marginDown") == 0) {
            margin.bottom = valueToFloat(value);
        }
    });
    // Set after the walk, when all four sides are known, and on both objects because either may be
    // chosen.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 1) {
        widget->setLayoutParameter(linear);
    } else if (type == 2) {
        widget->setLayoutParameter(relative);
    }
}

// Must run before the options of each widget are walked. Without the reset, a widget with no width
// key would take over the previous one's, say 200. Position, opacity and anchor point start from
// the widget itself, so a missing key keeps what it has.
void WidgetReader::stageBasicProperties(kumo::ui::Widget* widget) {
    _sizePercentX = 0.0f;
    _sizePercentY = 0.0f;
    _positionPercentX = 0.0f;
    _positionPercentY = 0.0f;
    _width = 0.0f;
    _height = 0.0f;
    _isAdaptScreen = false;
    _position = widget->getPosition();
    // Colour does not start from the widget: it becomes white, both in the staged value and on the
    // widget at once.
    _color = kumo::Color3B::WHITE;
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _originalAnchorPoint = widget->getAnchorPoint();
}

// Closes the sequence begun by stageBasicProperties. It writes every staged value, including those
// no option touched, so calling it without staging first would apply another widget's leftovers.
void WidgetReader::applyBasicProperties(kumo::ui::Widget* widget) {
    widget->setPositionPercent(kumo::Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(kumo::Vec2(_sizePercentX, _sizePercentY));
    // Has to come before the size is written below, since it replaces the staged width and height.
    if (_isAdaptScreen) {
        const kumo::Size window = kumo::Director::getInstance()->getWinSize();
        _width = window.width;
        _height = window.height;
    }
    widget->setColor(_color);
    widget->setOpacity(toColorByte(_opacity));
    // Tested only now because "ignoreSize" may follow the width and height in the file. A widget
    // that ignores them keeps its own size, whereas the JSON path sets the size without this test.
    if (!widget->isIgnoreContentAdaptWithSize()) {
        widget->setContentSize(kumo::Size(_width, _height));
    }
    widget->setPosition(_position);
    widget->setAnchorPoint(_originalAnchorPoint);
}

// The result of each key is dropped, so unknown keys are skipped. Colour, anchor and flip keys are
// not tried in this walk either: the widget ends up white, with the opacity and anchor point it
// already had.
void WidgetReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    stageBasicProperties(widget);
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        setBasicPropFromBinary(widget, loader, option, key, value);
    });
    applyBasicProperties(widget);
}

// Returns true when the key was one of its own, so a caller with more keys can try those after a
// false. Single values go straight to the widget; halves of a pair, such as "sizePercentX", wait
// in members until applyBasicProperties has both.
bool WidgetReader::setBasicPropFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* option,
                                          const char* key, const char* value) {
    if (std::strcmp(key, "ignoreSize") == 0) {
        widget->ignoreContentAdaptWithSize(valueToBool(value));
    } else if (std::strcmp(key, "sizeType") == 0) {
        widget->setSizeType(sizeType(valueToInt(value)));
    } else if (std::strcmp(key, "positionType") == 0) {
        widget->setPositionType(positionType(valueToInt(value)));
    } else if (std::strcmp(key, "sizePercentX") == 0) {
        _sizePercentX = valueToFloat(value);
    } else if (std::strcmp(key, "sizePercentY") == 0) {
        _sizePercentY = valueToFloat(value);
    } else if (std::strcmp(key, "positionPercentX") == 0) {
        _positionPercentX = valueToFloat(value);
    } else if (std::strcmp(key, "positionPercentY") == 0) {
        _positionPercentY = valueToFloat(value);
    } else if (std::strcmp(key, "width") == 0) {
        _width = valueToFloat(value);
    } else if (std::strcmp(key, "height") == 0) {
        _height = valueToFloat(value);
    } else if (std::strcmp(key, "tag") == 0) {
        widget->setTag(valueToInt(value));
    } else if (std::strcmp(key, "actiontag") == 0) {
        widget->setActionTag(valueToInt(value));
    } else if (std::strcmp(key, "touchAble") == 0) {
        widget->setTouchEnabled(valueToBool(value));
    } else if (std::strcmp(key, "name") == 0) {
        // An empty name becomes the same "default" that JSON uses for a missing one. If the key is
        // absent altogether, the widget's name is not touched.
        widget->setName(value[0] != '\0' ? value : "default");
    } else if (std::strcmp(key, "x") == 0) {
        _position.x = valueToFloat(value);
    } else if (std::strcmp(key, "y") == 0) {
        _position.y = valueToFloat(value);
    } else if (std::strcmp(key, "scaleX") == 0) {
        widget->setScaleX(valueToFloat(value));
    } else if (std::strcmp(key, "scaleY") == 0) {
        widget->setScaleY(valueToFloat(value));
    } else if (std::strcmp(key, "rotation") == 0) {
        widget->setRotation(valueToFloat(value));
    } else if (std::strcmp(key, "visible") == 0) {
        widget->setVisible(valueToBool(value));
    } else if (std::strcmp(key, "ZOrder") == 0) {
        widget->setLocalZOrder(valueToInt(value));
    } else if (std::strcmp(key, "layoutParameter") == 0) {
        // This option is a nested node, so it is read from the node itself and not from its text
        // value.
        setLayoutParameterFromBinary(widget, loader, option);
    } else {
        return false;
    }
    return true;
}

// Call it between stageBasicProperties and applyBasicProperties, or the staged colour, opacity and
// anchor point are lost. Channels start at white, so a layout that gives only "colorG" as 0 ends
// with 255, 0, 255. Flips need no partner value and take effect at once.
bool WidgetReader::setColorPropFromBinary(kumo::ui::Widget* widget, const char* key, const char* value) {
    if (std::strcmp(key, "opacity") == 0) {
        // Kept as a plain integer here; applyBasicProperties converts it to a byte when it writes
        // it.
        _opacity = valueToInt(value);
    } else if (std::strcmp(key, "colorR") == 0) {
        _color.r = toColorByte(valueToInt(value));
    } else if (std::strcmp(key, "colorG") == 0) {
        _color.g = toColorByte(valueToInt(value));
    } else if (std::strcmp(key, "colorB") == 0) {
        _color.b = toColorByte(valueToInt(value));
    } else if (std::strcmp(key, "anchorPointX") == 0) {
        _originalAnchorPoint.x = valueToFloat(value);
    } else if (std::strcmp(key, "anchorPointY") == 0) {
        _originalAnchorPoint.y = valueToFloat(value);
    } else if (std::strcmp(key, "flipX") == 0) {
        widget->setFlippedX(valueToBool(value));
    } else if (std::strcmp(key, "flipY") == 0) {
        widget->setFlippedY(valueToBool(value));
    } else {
        return false;
    }
    return true;
}

// Fills the caller's rectangle, one side per call, and leaves the staged members alone. Sides with
// no key keep what the caller put there, so the rectangle should be initialised before the walk
// and applied after it.
bool WidgetReader::stageCapInsets(const char* key, const char* value, kumo::Rect* insets) const {
    if (std::strcmp(key, "capInsetsX") == 0) {
        insets->origin.x = valueToFloat(value);
    } else if (std::strcmp(key, "capInsetsY") == 0) {
        insets->origin.y = valueToFloat(value);
    } else if (std::strcmp(key, "capInsetsWidth") == 0) {
        insets->size.width = valueToFloat(value);
    } else if (std::strcmp(key, "capInsetsHeight") == 0) {
        insets->size.height = valueToFloat(value);
    } else {
        return false;
    }
    return true;
}

std::string WidgetReader::resolveResourcePath(const rapidjson::Value& resource, const char* key,
                                              kumo::ui::Widget::TextureResType type) const {
    return resolveName(JsonHelper::getInstance()->getStringValue(resource, key), type);
}

std::string WidgetReader::resolveResourcePath(const KsbLoader* loader, const KsbNode* resource,
                                              kumo::ui::Widget::TextureResType type) const {
    // Binary resources are read by position, not by key: the path is the text of the first child.
    // A resource without children counts as having an empty path.
    const KsbNode* first = resource->getChild(loader, 0);
    const char* name = first != nullptr ? first->getValue(loader) : "";
    // Names under three characters are taken as no path: "ab" gives an empty string, while "a.b"
    // goes on to be resolved.
    return std::strlen(name) < 3 ? std::string() : resolveName(name, type);
}

ResourceData WidgetReader::readResource(const rapidjson::Value& options, const char* key) const {
    const JsonHelper* json = JsonHelper::getInstance();
    const rapidjson::Value& resource = json->getSubDictionary(options, key);
    const int type = json->getIntValue(resource, "resourceType");
    ResourceData data;
    data.type = textureType(type);
    // The path is looked up only for types that name a texture. For the others the name stays
    // empty, though the type field is still filled in.
    if (isTextureType(type)) {
        data.name = resolveResourcePath(resource, "path", data.type);
    }
    return data;
}

ResourceData WidgetReader::readResource(const KsbLoader* loader, const KsbNode* resource) const {
    // The third child holds the resource type and the second is not read here. With only two
    // children the type is 0, the same as a third child whose text is "0".
    const KsbNode* third = resource->getChild(loader, 2);
    const int type = third != nullptr ? valueToInt(third->getValue(loader)) : 0;
    ResourceData data;
    data.type = textureType(type);
    if (isTextureType(type)) {
        data.name = resolveResourcePath(loader, resource, data.type);
    }
    return data;
}

}  // namespace studio
