/*
 * Plays music and effects by number, finding each file through a bundled table. An effect's handle
 * is kept twice, in a map for this run and in the user defaults under its number, and stopping an
 * effect needs both to agree. The defaults also hold the current music and the looping effect,
 * with 0 for none.
 */
#include "Classes/services/Sound.h"

#include "kumo/audio/AudioEngine.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"

#include <map>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

// Handles this run got, by effect number: a stored handle of another run is never used.
std::map<int, unsigned int>& startedEffects() {
    static std::map<int, unsigned int> effects;
    return effects;
}

bool startEffect(int id, bool loop) {
    const std::string file = Sound::fileOf(id);
    if (file.empty()) {
        return false;
    }
    const std::string path = Sound::resolveSoundPath(file.c_str());
    const unsigned int handle = KumoSound::AudioEngine::getInstance()->playEffect(path.c_str(), loop, 1.0f, 0.0f, 1.0f);
    startedEffects()[id] = handle;
    store()->setIntegerForKey(std::to_string(id).c_str(), static_cast<int>(handle));
    return true;
}

}  // namespace

std::string Sound::resolveSoundPath(const char* file) {
    const std::string path = kumo::FileUtils::getInstance()->fullPathForFilename(file);
    kumo::log("play:%s", path.c_str());
    return path;
}

std::string Sound::fileOf(int id) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    // The table's keys are the numbers as decimal text, so effect 7 is looked up as "7".
    const kumo::ValueMap table = files->getValueMapFromFile(files->fullPathForFilename(kTableFile));
    const auto found = table.find(std::to_string(id));
    if (found == table.end() || found->second.getType() != kumo::Value::Type::STRING ||
        found->second.asString().empty()) {
        kumo::log("sound %d is not in %s: nothing plays", id, kTableFile);
        return "";
    }
    return found->second.asString();
}

void Sound::playBgm(int id, bool loop) {
    // An unknown number leaves the music that plays alone.
    const std::string file = fileOf(id);
    if (file.empty()) {
        return;
    }
    KumoSound::AudioEngine* audio = KumoSound::AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) {
        // Has to come before the new number is stored, because stopBgm writes 0 to "play_bgm_id".
        stopBgm();
    }
    audio->playBackgroundMusic(resolveSoundPath(file.c_str()).c_str(), loop);
    store()->setIntegerForKey("play_bgm_id", id);
    store()->flush();
}

void Sound::stopBgm() {
    KumoSound::AudioEngine::getInstance()->stopBackgroundMusic(false);
    store()->setIntegerForKey("play_bgm_id", 0);
    store()->flush();
}

void Sound::playSe(int id) {
    startEffect(id, false);
    store()->flush();
}

void Sound::playSeLoop(int id, bool loop) {
    // A loop already recorded under this number is not started again, which would layer a second
    // copy over it.
    if (loop && store()->getIntegerForKey("play_loop_se_id", 0) == id) {
        return;
    }
    // An effect without a file leaves the recorded loop as it was.
    if (startEffect(id, loop) && loop) {
        store()->setIntegerForKey("play_loop_se_id", id);
    }
    store()->flush();
}

void Sound::stopSe(int id) {
    const auto started = startedEffects().find(id);
    if (started == startedEffects().end()) {
        return;
    }
    const int stored = store()->getIntegerForKey(std::to_string(id).c_str(), 0);
    // A stored 0 means the handle was cleared. The cast back to unsigned restores handles that
    // became negative when stored as int.
    if (stored != 0 && static_cast<unsigned int>(stored) == started->second) {
        KumoSound::AudioEngine::getInstance()->stopEffect(started->second);
    }
    startedEffects().erase(started);
}

void Sound::stopAllSe() {
    KumoSound::AudioEngine::getInstance()->stopAllEffects();
    startedEffects().clear();
    store()->setIntegerForKey("play_loop_se_id", 0);
    store()->flush();
}

void Sound::clearSoundHandles() {
    for (int id : kEffectNumbers) {
        store()->setIntegerForKey(std::to_string(id).c_str(), 0);
    }
    // A number left from an earlier run would make playSeLoop take that loop for running and
    // return without starting it.
    store()->setIntegerForKey("play_loop_se_id", 0);
    startedEffects().clear();
    store()->flush();
}
