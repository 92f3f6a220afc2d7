/*
 * Loads a component's attributes from the JSON file its description names. serialize reads the
 * description's head, sets the component name, then resolves the path and parses the file's text
 * into _document.
 */
#include "kumo/studio/components/ComAttribute.h"

#include "kumo/platform/FileUtils.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/components/ComponentDescription.h"

namespace studio {

ComAttribute* ComAttribute::create() {
    auto* component = new ComAttribute();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

kumo::Ref* ComAttribute::createInstance() { return create(); }

ComAttribute::ComAttribute() { setName("KMComAttribute"); }

bool ComAttribute::serialize(void* description) {
    ComponentHead head;
    if (!head.read(description, 3, false)) {
        return false;
    }
    // The class name stands in for an empty component name, and the name is set even when the path
    // or type check below returns false.
    setName(!head.componentName.empty() ? head.componentName : head.className);
    if (head.path.empty() || head.resourceType != 0) {
        return false;
    }
    const std::string fullPath = kumo::FileUtils::getInstance()->fullPathForFilename(head.path);
    const std::string text = kumo::FileUtils::getInstance()->getStringFromFile(fullPath);
    return JsonHelper::getInstance()->parse(_document, text, fullPath);
}

}  // namespace studio
