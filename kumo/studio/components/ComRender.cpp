/*
 * Builds one render node from a studio description and lends it to the component's owner.
 * serialize reads the head, resolves the paths and picks a factory by resource type, class name
 * and file ending; the result goes to setNode. Armatures take their own path through makeArmature,
 * which must first dig the armature's name out of the export file. onEnter and onExit then add the
 * node to the owner and remove it again, while the reference held in _render keeps it alive
 * between the two, so serialize or setNode has to come before onEnter.
 */
#include "kumo/studio/components/ComRender.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/tilemaps/TMXTiledMap.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/RetainedField.h"
#include "kumo/studio/components/ComponentDescription.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Widget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace studio {

namespace {

// A file kind is told by the end of its name only: "a.png.bak" is no image.
bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned: for "a" and ".png", 1 - 4
    // would wrap to a huge position and compare would throw. The match is case-sensitive, so
    // "A.PNG" does not end with ".png".
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// From the last "." on, in upper case; the whole name when it has none.
std::string upperExtension(const std::string& path) {
    // "ui/menu.json" gives ".JSON". A dot in a folder name counts as well: "v1.2/menu" gives
    // ".2/MENU".
    const std::size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char may hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// The armature name of a JSON export: "name" of the first element of "armature_data".
std::string jsonArmatureName(const std::string& fullPath, bool* parsed) {
    rapidjson::Document document;
    const std::string text = kumo::FileUtils::getInstance()->getStringFromFile(fullPath);
    *parsed = JsonHelper::getInstance()->parse(document, text, fullPath);
    // The parsed flag lets the caller tell an unreadable file from a well-formed one that has no
    // name in it.
    if (!*parsed) {
        return "";
    }
    const rapidjson::Value& first = JsonHelper::getInstance()->getSubDictionary(document, "armature_data", 0);
    return JsonHelper::getInstance()->getStringValue(first, "name");
}

// The armature name of a binary export, the same way.
std::string binaryArmatureName(const std::string& fullPath) {
    ssize_t size = 0;
    // The file buffer is released with free on every return path. It is declared before the
    // loader, so it also outlives it.
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(
        kumo::FileUtils::getInstance()->getFileData(fullPath, "rb", &size), &std::free);
    // An empty file, or one whose first byte is zero, never reaches the loader.
    if (bytes == nullptr || size <= 0 || bytes.get()[0] == 0) {
        return "";
    }
    KsbLoader loader;
    if (!loader.readBinaryBuffer(bytes.get(), static_cast<std::size_t>(size))) {
        return "";
    }
    const KsbNode* root = loader.getRootNode();
    if (root == nullptr || root->getType(&loader) != rapidjson::kObjectType) {
        return "";
    }
    for (int i = 0; i < root->getChildNum(); ++i) {
        const KsbNode* member = root->getChild(&loader, i);
        // A member of the right name but without elements is passed over, and the search goes on.
        if (std::strcmp(member->getName(&loader), "armature_data") != 0 || member->getChildNum() < 1) {
            continue;
        }
        const KsbNode* first = member->getChild(&loader, 0);
        for (int j = 0; first != nullptr && j < first->getChildNum(); ++j) {
            const KsbNode* key = first->getChild(&loader, j);
            // An empty name does not count as found. The text is copied into the returned
            // std::string before the loader and the buffer are destroyed.
            if (std::strcmp(key->getName(&loader), "name") == 0 && key->getValue(&loader)[0] != '\0') {
                return key->getValue(&loader);
            }
        }
    }
    return "";
}

}  // namespace

ComRender* ComRender::create() {
    auto* component = new ComRender();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

// The component keeps its own reference to the node; a null name becomes an empty one.
ComRender* ComRender::create(kumo::Node* node, const char* componentName) {
    ComRender* component = create();
    if (component != nullptr) {
        component->setNode(node);
        component->setName(componentName != nullptr ? componentName : "");
    }
    return component;
}

kumo::Ref* ComRender::createInstance() { return create(); }

ComRender::ComRender() { setName("KMComRender"); }

// The template argument is spelled out because a bare nullptr gives the compiler no node type to
// deduce.
ComRender::~ComRender() { setRetained<kumo::Node>(_render, nullptr); }

void ComRender::setNode(kumo::Node* node) { setRetained(_render, node); }

void ComRender::onEnter() {
    if (_owner != nullptr && _render != nullptr) {
        _owner->addChild(_render);
    }
}

void ComRender::onExit() {
    if (_owner != nullptr && _render != nullptr) {
        // Removal drops the owner's hold only; _render still retains the node, so a later onEnter
        // can add it again.
        _owner->removeChild(_render, true);
    }
}

bool ComRender::serialize(void* description) {
    ComponentHead head;
    // Either a path or a plist is enough at this point. Which of them is needed depends on the
    // resource type and is settled by the ending checks below.
    if (!head.read(description, 4) || head.className.empty() || !head.hasFileData ||
        (head.path.empty() && head.plistFile.empty())) {
        return false;
    }
    setName(!head.componentName.empty() ? head.componentName : head.className);
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    const std::string file = head.path.empty() ? "" : files->fullPathForFilename(head.path);
    const std::string plist = head.plistFile.empty() ? "" : files->fullPathForFilename(head.plistFile);

    kumo::Node* node = nullptr;
    // Type 0 makes the node from a file of its own, type 1 takes a sprite frame from a plist. The
    // default of -1, left when the description gives no type, matches neither and fails.
    if (head.resourceType == 0) {
        const std::string extension = upperExtension(file);
        // Images, maps and particle files are matched in lower case only, while the armature and
        // GUI branches compare the upper-cased extension and so accept any case.
        if (head.className == "KMSprite" && (endsWith(file, ".png") || endsWith(file, ".pvr.kcz"))) {
            node = kumo::Sprite::create(file);
        } else if (head.className == "KMTMXTiledMap" && endsWith(file, ".tmx")) {
            node = kumo::TMXTiledMap::create(file);
        } else if (head.className == "KMParticleSystemQuad" && endsWith(file, ".plist")) {
            node = kumo::ParticleSystemQuad::create(file);
            if (node != nullptr) {
                node->setPosition(0, 0);
            }
        } else if (head.className == "KMArmature") {
            // Returns directly, since makeArmature stores the node itself and logs its own errors.
            return makeArmature(file, extension, description);
        } else if (head.className == "GUIComponent" && (extension == ".JSON" || extension == ".ARMATUREJSON")) {
            node = GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
        } else if (head.className == "GUIComponent" && extension == ".KSB") {
            node = GUIReader::getInstance()->widgetFromBinaryFile(file.c_str());
        } else {
            return false;
        }
    } else if (head.resourceType == 1 && head.className == "KMSprite") {
        if (!endsWith(plist, ".plist")) {
            return false;
        }
        // Six is the length of ".plist": "hero.plist" has 10 characters, so the first 4 are kept
        // and the image becomes "hero.png". The ending check above keeps the subtraction from
        // wrapping.
        const std::string image = plist.substr(0, plist.size() - 6) + ".png";
        kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, image);
        node = kumo::Sprite::createWithSpriteFrameName(file);
    } else {
        return false;
    }

    // Reached only when a factory was chosen and returned null; unsupported combinations have left
    // already without a log line. setNode is not called on failure, so a node held from before
    // stays in place.
    if (node == nullptr) {
        kumo::log("ComRender: %s could not make its node from %s", head.className.c_str(),
                  file.empty() ? plist.c_str() : file.c_str());
        return false;
    }
    setNode(node);
    return true;
}

// Finds the armature name in the file, registers the file, creates the armature and starts the
// selected movement if there is one. An extension other than the three handled fails before
// anything is read.
bool ComRender::makeArmature(const std::string& fullPath, const std::string& extension, void* description) {
    std::string name;
    if (extension == ".JSON" || extension == ".ARMATUREJSON") {
        bool parsed = false;
        name = jsonArmatureName(fullPath, &parsed);
        if (!parsed) {
            kumo::log("read json file[%s] error!\n", fullPath.c_str());
            return false;
        }
    } else if (extension == ".KSB") {
        name = binaryArmatureName(fullPath);
    } else {
        return false;
    }
    if (name.empty()) {
        kumo::log("ComRender: %s names no armature", fullPath.c_str());
        return false;
    }

    // The file is registered before the armature is created, because create is given only the name
    // and not the file.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
    Armature* armature = Armature::create(name);
    if (armature == nullptr) {
        return false;
    }
    setNode(armature);

    // The record needs no null check: serialize only gets here after ComponentHead::read has
    // accepted the description.
    const auto* record = static_cast<const ComponentDescription*>(description);
    std::string movement;
    if (record->json != nullptr) {
        movement = JsonHelper::getInstance()->getStringValue(*record->json, "selectedactionname");
    } else if (const char* text = ComponentHead::binaryText(description, 6)) {
        movement = text;
    }
    // The movement is optional. Without one the armature is kept but nothing is played, and the
    // call still succeeds.
    if (!movement.empty() && armature->getAnimation() != nullptr) {
        armature->getAnimation()->play(movement, -1, -1);
    }
    return true;
}

}  // namespace studio
