/*
 * Reads an audio component from a studio description and drives the shared audio engine with it.
 * serialize resolves the file, preloads it and records path, loop flag and kind; onEnter later
 * uses those fields to start background music, so it has to run after serialize to have any
 * effect. An effect is only preloaded here, and its path stays readable through getFile.
 */
#include "kumo/studio/components/ComAudio.h"

#include "kumo/audio/AudioEngine.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbValue.h"
#include "kumo/studio/components/ComponentDescription.h"

namespace studio {

namespace {
bool loopOf(void* description) {
    const auto* record = static_cast<const ComponentDescription*>(description);
    if (record->json != nullptr) {
        return JsonHelper::getInstance()->getIntValue(*record->json, "loop", 0) != 0;
    }
    // In the binary form the loop flag is child 5, right after the file data that serialize reads
    // from child 4. A missing child means no looping.
    const char* text = ComponentHead::binaryText(description, 5);
    return text != nullptr && ksbInt(text) != 0;
}
}  // namespace

ComAudio* ComAudio::create() {
    auto* component = new ComAudio();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

kumo::Ref* ComAudio::createInstance() { return create(); }

ComAudio::ComAudio() { setName("KMComAudio"); }

void ComAudio::onEnter() {
    // Started here rather than while the description is read: reading a scene must not
    // make sound.
    if (_backgroundMusic && !_filePath.empty()) {
        KumoSound::AudioEngine::getInstance()->playBackgroundMusic(_filePath.c_str(), _loop);
    }
}

void ComAudio::onExit() {
    KumoSound::AudioEngine::getInstance()->stopBackgroundMusic(true);
    KumoSound::AudioEngine::getInstance()->stopAllEffects();
}

bool ComAudio::serialize(void* description) {
    ComponentHead head;
    if (!head.read(description, 4)) {
        return false;
    }
    // A description without a resource type keeps the head's default of -1 and is turned away here
    // too.
    if (head.path.empty() || head.resourceType != 0) {
        return false;
    }
    const bool loop = loopOf(description);
    setName(!head.componentName.empty() ? head.componentName : head.className);

    const std::string fullPath = kumo::FileUtils::getInstance()->fullPathForFilename(head.path);
    KumoSound::AudioEngine* audio = KumoSound::AudioEngine::getInstance();
    if (head.className == "KMBackgroundAudio") {
        audio->preloadBackgroundMusic(fullPath.c_str());
        _filePath = fullPath;
        _loop = loop;
        _backgroundMusic = true;
        return true;
    }
    if (head.className == "KMComAudio") {
        audio->preloadEffect(fullPath.c_str());
        _filePath = fullPath;
        // The loop flag of the description is dropped for effects, so isLoop reports false for
        // them.
        _loop = false;
        _backgroundMusic = false;
        return true;
    }
    return false;
}

}  // namespace studio
