/*
 * Builds a widget tree by recursion, from parsed JSON or from binary nodes. For each node it
 * creates the widget by class name, hands the options to a property reader looked up by name, and
 * then builds and attaches the children. When no reader exists under the class name, the reader of
 * the widget's own type is used, followed by the custom property step. The binary entry point also
 * loads sprite sheets, records the design size and starts the animation data while it walks the
 * root, so the order of the root's keys matters there.
 */
#include "kumo/studio/reader/WidgetPropertiesReader0300.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NumberUtils.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/studio/reader/WidgetReaderProtocol.h"
#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/ui/Layout.h"

#include <cstring>
#include <new>

namespace studio {

WidgetPropertiesReader0300* WidgetPropertiesReader0300::create() {
    // The nothrow form gives null when memory runs out instead of throwing, so callers have to
    // check the result.
    return new (std::nothrow) WidgetPropertiesReader0300();
}

kumo::ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& document, const char* directory,
                                                           const char* fileName) {
    return buildFromDocument(document, directory, fileName);
}

kumo::ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& node) {
    const JsonHelper* json = JsonHelper::getInstance();
    const std::string className = json->getStringValue(node, "classname");
    kumo::ui::Widget* widget = createGUI(className);
    // A class that cannot be created ends this branch: its options and children are not read, and
    // the parent goes on with the next sibling.
    if (widget == nullptr) {
        return nullptr;
    }
    const rapidjson::Value& options = json->getSubDictionary(node, "options");
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // A custom class: the reader of its widget type, then its own parser if any.
        if (WidgetReaderProtocol* typeReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget))) {
            setPropsForAllWidgetFromJsonDictionary(typeReader, widget, options);
        }
        // Runs after the type reader, so the standard options are already on the widget when the
        // custom ones are handled.
        applyCustomProperty(className, widget, json->getStringValue(options, "customProperty"));
    }
    // Children are built after the parent's options are applied and are attached in array order. A
    // child that yields null is left out without stopping the others.
    const int children = json->getArrayCount(node, "children");
    for (int i = 0; i < children; ++i) {
        kumo::ui::Widget* child = widgetFromJsonDictionary(json->getDictionaryFromArray(node, "children", i));
        if (child != nullptr) {
            attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        kumo::ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    // The reader is used unchecked. widgetFromJsonDictionary calls this only after testing that
    // the lookup gave one.
    reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              kumo::ui::Widget* widget,
                                                                              const rapidjson::Value& customOptions) {
    GUIReader* guiReader = GUIReader::getInstance();
    const auto target = guiReader->getParseObjectMap().find(classType);
    const auto callback = guiReader->getParseCallBackMap().find(classType);
    // A parser is registered in two halves under the same class name: the object and the member
    // function to call on it. Both must be found; with only one of them the custom options are
    // skipped silently.
    if (target != guiReader->getParseObjectMap().end() && callback != guiReader->getParseCallBackMap().end()) {
        (target->second->*callback->second)(classType, widget, customOptions);
    }
}

kumo::ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinary(const KsbLoader* loader, const KsbNode* root,
                                                                     const char* fileName) {
    GUIReader* guiReader = GUIReader::getInstance();
    _fileName = fileName != nullptr ? fileName : "";
    kumo::ui::Widget* widget = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    const KsbNode* animation = nullptr;
    // Keys are handled as the walk delivers them. The design size and the textures must therefore
    // come before the widget tree: the size is used the moment the tree is met, and widgets may
    // need the sheets' frames while they are built.
    forEachOption(loader, root, [&](const KsbNode* child, const char* key, const char* value) {
        if (std::strcmp(key, "textures") == 0) {
            forEachOption(loader, child, [&](const KsbNode*, const char*, const char* sheet) {
                // Binary layouts name their sheets from the resource root, not their directory.
                const std::string path = guiReader->resolveRootPath(sheet);
                // An empty path means the sheet could not be resolved; it is skipped and the
                // remaining sheets still load.
                if (!path.empty()) {
                    kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
                }
            });
        } else if (std::strcmp(key, "designWidth") == 0) {
            width = ksbFloat(value);
        } else if (std::strcmp(key, "designHeight") == 0) {
            height = ksbFloat(value);
        } else if (std::strcmp(key, "widgetTree") == 0) {
            // Both sides must be positive. A design size of 960 by 640 is stored as it is, while
            // 960 by 0 falls back to the window size.
            if (width > 0.0f && height > 0.0f) {
                guiReader->storeFileDesignSize(fileName, kumo::Size(width, height));
            } else {
                guiReader->storeFileDesignSize(fileName, kumo::Director::getInstance()->getWinSize());
            }
            // A tree that is not an object is never parsed, so the widget stays null and the call
            // fails after the walk.
            if (child->getType(loader) == rapidjson::kObjectType) {
                widget = withinWidgetLimit(widgetFromBinary(loader, child));
                // Only a layout is stretched to the design size, and only if its options left it
                // at zero. Other root widgets keep the size they have.
                if (widget != nullptr && widget->getContentSize().equals(kumo::Size::ZERO) &&
                    dynamic_cast<kumo::ui::Layout*>(widget) != nullptr) {
                    widget->setContentSize(kumo::Size(width, height));
                }
            }
        } else if (std::strcmp(key, "animation") == 0 && animation == nullptr) {
            // Just remembered here, because the actions need the finished widget tree, which may
            // come later in the file. The first animation node wins.
            animation = child;
        }
    });
    if (widget == nullptr) {
        kumo::log("studio: binary layout %s has no usable widget tree", fileName);
        return nullptr;
    }
    if (animation != nullptr) {
        ActionManagerEx::getInstance()->initWithBinary(fileName, widget, loader, animation);
    }
    return widget;
}

kumo::ui::Widget* WidgetPropertiesReader0300::widgetFromBinary(const KsbLoader* loader, const KsbNode* node) {
    kumo::ui::Widget* widget = nullptr;
    std::string className;
    const KsbNode* options = nullptr;
    const KsbNode* children = nullptr;
    // The walk creates the widget but only notes where the options and children are. They are used
    // afterwards, so a node may list its keys in any order. If options or children are repeated,
    // the last one counts.
    forEachOption(loader, node, [&](const KsbNode* child, const char* key, const char* value) {
        // The class name is stored together with the widget it creates, and no later name is tried
        // once a widget exists. This keeps the name used for the reader lookup in step with the
        // widget.
        if (std::strcmp(key, "classname") == 0 && value[0] != '\0' && widget == nullptr) {
            className = value;
            widget = createGUI(className);
        } else if (std::strcmp(key, "options") == 0) {
            options = child;
        } else if (std::strcmp(key, "children") == 0) {
            children = child;
        }
    });
    if (widget == nullptr) {
        return nullptr;
    }
    // A node without options gets no reader call at all and keeps the state createGUI gave it.
    if (options != nullptr) {
        if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
            setPropsForAllWidgetFromBinary(reader, widget, loader, options);
        } else {
            if (WidgetReaderProtocol* typeReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget))) {
                setPropsForAllWidgetFromBinary(typeReader, widget, loader, options);
            }
            const char* custom = "";
            forEachOption(loader, options, [&](const KsbNode*, const char* key, const char* value) {
                // The first non-empty value wins, unlike the options node itself, where the last
                // one does.
                if (std::strcmp(key, "customProperty") == 0 && custom[0] == '\0') {
                    custom = value;
                }
            });
            applyCustomProperty(className, widget, custom);
        }
    }
    // Anything but an array is treated as having no children, and array elements that are not
    // objects are passed over.
    if (children != nullptr && children->getType(loader) == rapidjson::kArrayType) {
        forEachOption(loader, children, [&](const KsbNode* element, const char*, const char*) {
            if (element->getType(loader) != rapidjson::kObjectType) {
                return;
            }
            if (kumo::ui::Widget* child = widgetFromBinary(loader, element)) {
                attachChild(widget, child);
            }
        });
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                                                const KsbLoader* loader, const KsbNode* options) {
    reader->setPropsFromBinary(widget, loader, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string& /*classType*/,
                                                                      kumo::ui::Widget* /*widget*/,
                                                                      const KsbLoader* /*loader*/,
                                                                      const KsbNode* /*options*/) {}

}  // namespace studio
