/*
 * Opens an OpenAL context, fills a table of buffers with sample data and lends out a fixed set of
 * sources. A sound must be loaded into its table entry before playSound takes an unlocked source
 * from a group, attaches the buffer and returns an id; later stop, pause and resume calls decode
 * that id back to the source. Callers can also hold a source as a KSSoundSource, which locks its
 * slot so that plays pass over it. OpenAL keeps errors until they are read, so steps whose result
 * matters clear the error first and read it afterwards.
 */
#include "kumo/audio/ios/KSSoundEngine.h"

#include "kumo/audio/ios/KSAsynchBufferLoader.h"
#include "kumo/audio/ios/KSAudioFileReader.h"
#include "kumo/audio/ios/KSSoundSource.h"
#include "kumo/audio/ios/KSUtilities.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/platform/host/AudioOutput.h"

#include <cstdlib>
#include <limits>

const char* const kKSN_BadAlContext = "kKSN_BadAlContext";
const char* const kKSN_AsynchLoadComplete = "kKSN_AsynchLoadComplete";

namespace {

// A sound id keeps the source index in its low 5 bits and the generation in the 27 bits above.
// Raising kKSMaxSources above 32 needs more index bits here, or indices would spill into the
// generation.
constexpr int kSourceIndexBits = 5;  // 32 sources
constexpr uint32_t kGenerationLimit = 1u << (32 - kSourceIndexBits);

float s_mixerSampleRate = 0.0f;
bool s_mixerSampleRateSet = false;
KSFileReader s_fileReader;

// Source 3 in generation 2 gives (2 << 5) | 3 = 67. The generation must stay below
// kGenerationLimit, or its top bits are lost in the shift.
unsigned int soundIdFor(int sourceIndex, uint32_t generation) {
    return (generation << kSourceIndexBits) | static_cast<unsigned int>(sourceIndex);
}

// The preset value stands if the query fails, so a source that cannot be queried counts as idle.
int sourceState(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

bool sourceLooping(ALuint source) {
    ALint looping = AL_FALSE;
    alGetSourcei(source, AL_LOOPING, &looping);
    return looping != AL_FALSE;
}

}  // namespace

void KSSoundEngine::setMixerSampleRate(float sampleRate) {
    s_mixerSampleRate = sampleRate;
    s_mixerSampleRateSet = true;
}

void KSSoundEngine::setFileReader(KSFileReader reader) { s_fileReader = std::move(reader); }

// Without OpenAL the object still exists, but functioning_ stays false, no groups are set up and
// sourceTotal_ stays 0, so plays and loads are refused and loops over the sources do nothing. On
// success one group, id 0, covers all generated sources until defineSourceGroups replaces it.
KSSoundEngine::KSSoundEngine() {
    bufferTotal_ = kKSInitialBuffers;
    _buffers.resize(static_cast<size_t>(bufferTotal_));
    if (_initOpenAL()) {
        const int counts[1] = {sourceTotal_};
        _setUpSourceGroups(counts, 1);
        functioning_ = true;
        alGetListenerf(AL_GAIN, &_preMuteGain);
        mute_ = false;
        enabled_ = true;
        _testGetGain();
    } else {
        functioning_ = false;
    }
}

// Returns false with context null when the device or the context cannot be had; the destructor
// relies on that null to skip its teardown. A default rate is also marked as set, so later engines
// use it too unless setMixerSampleRate changes it.
bool KSSoundEngine::_initOpenAL() {
    context = nullptr;
    if (!s_mixerSampleRateSet) {
        s_mixerSampleRate = kKSDefaultMixerRate;
        s_mixerSampleRateSet = true;
    }
    // The rate has to be handed over before the device is opened below.
    KSSetMixerOutputRate(s_mixerSampleRate);
    ALCdevice* device = host::AudioOutput::openDevice();
    if (device == nullptr) {
        return false;
    }
    context = host::AudioOutput::createContext(device);
    if (context == nullptr) {
        alcCloseDevice(device);
        return false;
    }
    // Buffer and source names are created in the current context, so this must come before both
    // generate calls.
    alcMakeContextCurrent(context);
    _generateBuffers(0, bufferTotal_ - 1);
    _generateSources();
    alGetError();
    return true;
}

KSSoundEngine::~KSSoundEngine() {
    // A background load works on this engine's buffers, so it must have ended before anything is
    // torn down, even when there is no context.
    waitForAsynchLoad();
    if (context == nullptr) {
        return;
    }
    // The engine's names live in its context: make that one current, and give back the
    // one that was current when it was another's.
    ALCcontext* previous = alcGetCurrentContext();
    alcMakeContextCurrent(context);
    stopAllSounds();
    _freeSourceGroups();
    // Sources go before buffers: OpenAL refuses to delete a buffer that is still attached to a
    // source.
    for (int i = 0; i < sourceTotal_; ++i) {
        alSourcei(_sources[i].alSourceId, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[i].alSourceId);
        lastErrorCode_ = alGetError();
    }
    for (auto& buffer : _buffers) {
        if (buffer.state != kKSBufferFailed) {
            alDeleteBuffers(1, &buffer.alBufferId);
        }
    }
    alGetError();
    ALCdevice* device = alcGetContextsDevice(context);
    // A context cannot be destroyed while it is current. If this engine's own context was the
    // current one, none is current afterwards.
    alcMakeContextCurrent(previous != context ? previous : nullptr);
    alcDestroyContext(context);
    if (device != nullptr) {
        alcCloseDevice(device);
    }
    context = nullptr;
}

// Both ends of the range are included, and the entries must already exist in the table. A name
// that cannot be generated marks only its own entry as failed; the loop goes on with the rest.
void KSSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    for (int i = startIndex; i <= endIndex; ++i) {
        alGetError();
        alGenBuffers(1, &_buffers[i].alBufferId);
        _buffers[i].data = nullptr;
        _buffers[i].state = alGetError() == AL_NO_ERROR ? kKSBufferEmpty : kKSBufferFailed;
    }
}

// Stops at the first source that cannot be created or does not accept a buffer setting. The table
// keeps kKSMaxSources entries regardless, but only the first sourceTotal_ of them have a source,
// which is why loops run to sourceTotal_ and not to the size of the vector.
void KSSoundEngine::_generateSources() {
    _sources.assign(kKSMaxSources, _sourceInfo{});
    sourceTotal_ = 0;
    alGetError();
    for (int i = 0; i < kKSMaxSources; ++i) {
        alGenSources(1, &_sources[i].alSourceId);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        alSourcei(_sources[i].alSourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &_sources[i].alSourceId);
            alGetError();
            break;
        }
        _sources[i].usable = true;
        ++sourceTotal_;
    }
}

// Checks whether the driver reports back a gain that was set. Writing 0 before 0.7 makes sure that
// a matching read comes from the second write and not from an older value. The source is left at
// gain 1.
void KSSoundEngine::_testGetGain() {
    if (sourceTotal_ == 0) {
        getGainWorks_ = false;
        return;
    }
    const ALuint source = _sources[0].alSourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    getGainWorks_ = gain == 0.7f;
    alSourcef(source, AL_GAIN, 1.0f);
    alGetError();
}

// ---- Source groups ----

bool KSSoundEngine::_setUpSourceGroups(const int* definitions, unsigned int total) {
    std::vector<_sourceGroup> groups(total);
    int nextSource = 0;
    for (unsigned int g = 0; g < total; ++g) {
        const int count = definitions[g] > 0 ? definitions[g] : 0;
        groups[g].totalSources = count;
        groups[g].slots.resize(static_cast<size_t>(count));
        for (int s = 0; s < count; ++s) {
            groups[g].slots[s] = (nextSource++) << 1;
        }
    }
    _sourceGroups = std::move(groups);
    _sourceGroupTotal = total;
    return true;
}

// Sounds are stopped before the old groups go, because a source may end up in a different group
// afterwards.
bool KSSoundEngine::_redefineSourceGroups(const int* definitions, unsigned int total) {
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(definitions, total);
}

void KSSoundEngine::_freeSourceGroups() {
    _sourceGroups.clear();
    _sourceGroupTotal = 0;
}

// A null pointer is accepted only with a total of 0, which is also what an empty vector may pass.
// That leaves no groups, and plays then return kKSNoSource.
void KSSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, unsigned int total) {
    if (sourceGroupDefinitions == nullptr && total > 0) {
        return;
    }
    _redefineSourceGroups(sourceGroupDefinitions, total);
}

void KSSoundEngine::defineSourceGroups(const std::vector<int>& sourceGroupDefinitions) {
    defineSourceGroups(sourceGroupDefinitions.data(), static_cast<unsigned int>(sourceGroupDefinitions.size()));
}

bool KSSoundEngine::validSourceGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && static_cast<unsigned int>(sourceGroupId) < _sourceGroupTotal;
}

void KSSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (validSourceGroup(sourceGroupId)) {
        _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
    }
}

// A set flag makes playSound refuse the group, so setting it also stops what the group is playing.
// Clearing it only lets new plays through; nothing is restarted.
void KSSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validSourceGroup(sourceGroupId)) {
        return;
    }
    _sourceGroups[sourceGroupId].enabled = enabled;
    if (enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool KSSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return validSourceGroup(sourceGroupId) && _sourceGroups[sourceGroupId].enabled;
}

// Hands out an idle source before a paused one, a paused one before cutting a playing
// sound, and cuts a looping sound only when nothing else is left, so a looping alarm
// outlives a burst of effects. A non-interruptible group never cuts a playing sound.
int KSSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validSourceGroup(sourceGroupId)) {
        return static_cast<int>(kKSNoSource);
    }
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    const int total = group.totalSources;
    if (group.nextIndex >= total) {
        group.nextIndex = 0;
    }
    // Passes 0 and 1 take idle and then paused sources; passes 2 and 3 cut playing ones, so a
    // non-interruptible group ends after the second.
    const int passes = group.nonInterruptible ? 2 : 4;
    for (int pass = 0; pass < passes; ++pass) {
        for (int step = 0; step < total; ++step) {
            // The scan starts after the source handed out last, which spreads plays over the
            // group. With 4 slots and nextIndex 3 the order is 3, 0, 1, 2; taking slot 0 makes
            // nextIndex 1. An empty group never gets here, so there is no division by zero.
            group.scanIndex = (group.nextIndex + step) % total;
            const int slot = group.slots[group.scanIndex];
            // The low bit marks a source held by a KSSoundSource. It is skipped in every pass,
            // even when it is idle.
            if ((slot & 1) != 0) {
                continue;
            }
            const int sourceIndex = slot >> 1;
            const ALuint source = _sources[sourceIndex].alSourceId;
            const int state = sourceState(source);
            bool take = false;
            switch (pass) {
                case 0: take = state != AL_PLAYING && state != AL_PAUSED; break;
                case 1: take = state != AL_PLAYING; break;
                case 2: take = !sourceLooping(source); break;
                default: take = true; break;
            }
            if (take) {
                group.nextIndex = (group.scanIndex + 1) % total;
                return sourceIndex;
            }
        }
    }
    return static_cast<int>(kKSNoSource);
}

// The search can stop at the first match because a source index sits in at most one slot. An index
// that is in no group is ignored.
void KSSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (auto& group : _sourceGroups) {
        for (int& slot : group.slots) {
            if ((slot >> 1) == sourceIndex) {
                slot = lock ? (slot | 1) : (slot & ~1);
                return;
            }
        }
    }
}

// ---- Playing ----

unsigned int KSSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                      bool loop) {
    // kKSSoundRefused means the play was not attempted: the engine is off, the buffer is not
    // loaded or the group is blocked. kKSNoSource covers an unknown group, a group with nothing to
    // give and a failed start.
    if (!enabled_ || !functioning_ || soundId < 0 || soundId >= bufferTotal_ ||
        _buffers[soundId].state != kKSBufferLoaded) {
        return kKSSoundRefused;
    }
    if (!validSourceGroup(sourceGroupId)) {
        return kKSNoSource;
    }
    if (_sourceGroups[sourceGroupId].enabled) {
        return kKSSoundRefused;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kKSNoSource)) {
        return kKSNoSource;
    }
    _sourceInfo& info = _sources[sourceIndex];
    const ALuint source = info.alSourceId;
    alGetError();
    if (sourceState(source) == AL_PLAYING) {
        alSourceStop(source);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[soundId].alBufferId));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the x coordinate of the source's position; y and z stay 0.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, so that the check below judges the start alone.
    alGetError();
    alSourcePlay(source);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        if (alcGetCurrentContext() == nullptr) {
            kumo::__NotificationCenter::getInstance()->postNotification(kKSN_BadAlContext, nullptr);
        }
        return kKSNoSource;
    }
    // unloadBuffer finds the sources it must detach through this field, so it has to follow every
    // successful attach.
    info.attachedBufferId = _buffers[soundId].alBufferId;
    unsigned int id = 0;
    // The new generation makes ids from earlier plays on this source stale. It wraps to 1 and not
    // 0, since 0 marks a source that has never been used. The loop steps over ids equal to the two
    // failure values: source 11 in generation 0x7F76DD, for example, would give exactly
    // kKSSoundRefused.
    do {
        info.generation = info.generation + 1 < kGenerationLimit ? info.generation + 1 : 1;
        id = soundIdFor(sourceIndex, info.generation);
    } while (id == kKSSoundRefused || id == kKSNoSource);
    return id;
}

// Splits the id again: 67 gives index 67 & 31 = 3 and generation 67 >> 5 = 2. The id counts only
// while the source still has that generation, so one from before a takeover gives -1.
int KSSoundEngine::sourceIndexForSoundId(unsigned int soundId) const {
    const int index = static_cast<int>(soundId & ((1u << kSourceIndexBits) - 1));
    const uint32_t generation = soundId >> kSourceIndexBits;
    if (generation == 0 || index >= sourceTotal_ || _sources[index].generation != generation) {
        return -1;
    }
    return index;
}

// 0 can stand for a stale id because OpenAL never uses it as a source name.
ALuint KSSoundEngine::sourceForSoundId(unsigned int soundId) const {
    const int index = sourceIndexForSoundId(soundId);
    return index < 0 ? 0 : _sources[index].alSourceId;
}

void KSSoundEngine::stopSound(unsigned int soundId) {
    if (!functioning_) {
        return;
    }
    if (const ALuint source = sourceForSoundId(soundId)) {
        alSourceStop(source);
    }
    alGetError();
}

void KSSoundEngine::pauseSound(unsigned int soundId) {
    if (!functioning_) {
        return;
    }
    if (const ALuint source = sourceForSoundId(soundId)) {
        alSourcePause(source);
    }
    alGetError();
}

void KSSoundEngine::resumeSound(unsigned int soundId) {
    if (!functioning_) {
        return;
    }
    const ALuint source = sourceForSoundId(soundId);
    // Only a paused source is continued; alSourcePlay on a stopped one would start the sound again
    // from the beginning.
    if (source != 0 && sourceState(source) == AL_PAUSED) {
        alSourcePlay(source);
    }
    alGetError();
}

// Includes sources held by KSSoundSource objects, since the lock bit only matters when sources are
// handed out.
void KSSoundEngine::stopAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) {
        alSourceStop(_sources[i].alSourceId);
    }
    alGetError();
}

void KSSoundEngine::pauseAllSounds() {
    if (!functioning_) {
        return;
    }
    for (int i = 0; i < sourceTotal_; ++i) {
        alSourcePause(_sources[i].alSourceId);
    }
    alGetError();
}

void KSSoundEngine::resumeAllSounds() {
    if (!functioning_) {
        return;
    }
    for (int i = 0; i < sourceTotal_; ++i) {
        if (sourceState(_sources[i].alSourceId) == AL_PAUSED) {
            alSourcePlay(_sources[i].alSourceId);
        }
    }
    alGetError();
}

void KSSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || !validSourceGroup(sourceGroupId)) {
        return;
    }
    for (int slot : _sourceGroups[sourceGroupId].slots) {
        const int index = slot >> 1;
        // A group may be defined with more slots than there are sources; the surplus slots have
        // nothing to stop.
        if (index < sourceTotal_) {
            alSourceStop(_sources[index].alSourceId);
        }
    }
    alGetError();
}

// ---- Buffers ----

bool KSSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = KSUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        return false;
    }
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    void* data = s_fileReader ? s_fileReader(path, &size, &format, &rate)
                              : KSReadAudioFileData(path, &size, &format, &rate);
    const bool result = loadBufferFromData(soundId, data, format, size, rate);
    std::free(data);
    return result;
}

bool KSSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    // Serializes loads from the main thread and a background thread, which may grow the table and
    // replace buffer names.
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    if (!functioning_ || soundId < 0) {
        return false;
    }
    if (soundId >= bufferTotal_) {
        const int needed = soundId - bufferTotal_ + 1;
        // Rounds the growth up to whole steps of kKSBufferGrowth. With 64 entries, id 70 needs 7
        // more and gets 16, for a total of 80; id 80 needs 17 and gets 32.
        const int increment = ((needed + kKSBufferGrowth - 1) / kKSBufferGrowth) * kKSBufferGrowth;
        if (!_resizeBuffers(increment)) {
            return false;
        }
    }
    if (soundData == nullptr || size < 0 || freq <= 0) {
        _buffers[soundId].state = kKSBufferFailed;
        return false;
    }
    // An entry that is loaded or failed first gets a fresh, unattached name. This also stops
    // whatever is still playing the old sound.
    if (_buffers[soundId].state != kKSBufferEmpty && !unloadBuffer(soundId)) {
        return false;
    }
    alGetError();
    alBufferData(_buffers[soundId].alBufferId, format, soundData, size, freq);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        _buffers[soundId].state = kKSBufferFailed;
        return false;
    }
    _buffers[soundId].format = format;
    _buffers[soundId].sizeInBytes = size;
    _buffers[soundId].frequencyInHertz = freq;
    _buffers[soundId].state = kKSBufferLoaded;
    return true;
}

// Resetting the old loader waits for its load to end, so it cannot overwrite the progress set to 0
// afterwards. The mutex is separate from the one for buffer loads, which therefore can go on while
// this call waits.
void KSSoundEngine::loadBuffersAsynchronously(const std::vector<KSBufferLoadRequest>& loadRequests) {
    std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
    _asynchLoader.reset();  // one background load at a time
    setAsynchLoadProgress(0.0f);
    _asynchLoader = std::make_unique<KSAsynchBufferLoader>(loadRequests, this);
    _asynchLoader->start();
}

void KSSoundEngine::waitForAsynchLoad() {
    std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
    _asynchLoader.reset();
}

// Refuses a total that would overflow int. Growing may move the table, so references into _buffers
// must not be kept across this call; existing entries keep their names and contents.
bool KSSoundEngine::_resizeBuffers(int increment) {
    if (increment <= 0 || bufferTotal_ > std::numeric_limits<int>::max() - increment) {
        return false;
    }
    const int oldTotal = bufferTotal_;
    _buffers.resize(static_cast<size_t>(oldTotal + increment));
    bufferTotal_ = oldTotal + increment;
    _generateBuffers(oldTotal, bufferTotal_ - 1);
    return true;
}

// Detaches the buffer from the sources that carry it, deletes it and generates a new name, so that
// the entry can be loaded again. Sources are stopped first because OpenAL does not allow a playing
// source to change its buffer. If deleting or generating fails, the entry is marked failed.
bool KSSoundEngine::unloadBuffer(int soundId) {
    if (soundId < 0 || soundId >= bufferTotal_) {
        return false;
    }
    _bufferInfo& buffer = _buffers[soundId];
    for (int i = 0; i < sourceTotal_; ++i) {
        if (_sources[i].attachedBufferId == buffer.alBufferId) {
            alSourceStop(_sources[i].alSourceId);
            alSourcei(_sources[i].alSourceId, AL_BUFFER, 0);
            lastErrorCode_ = alGetError();
            if (lastErrorCode_ == AL_NO_ERROR) {
                _sources[i].attachedBufferId = 0;
            }
        }
    }
    alDeleteBuffers(1, &buffer.alBufferId);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        buffer.state = kKSBufferFailed;
        return false;
    }
    alGenBuffers(1, &buffer.alBufferId);
    lastErrorCode_ = alGetError();
    buffer.state = lastErrorCode_ == AL_NO_ERROR ? kKSBufferEmpty : kKSBufferFailed;
    return buffer.state == kKSBufferEmpty;
}

bool KSSoundEngine::validateBufferId(int soundId) const {
    return soundId >= 0 && soundId < bufferTotal_ && _buffers[soundId].state == kKSBufferLoaded;
}

int KSSoundEngine::bufferState(int soundId) const {
    return soundId >= 0 && soundId < bufferTotal_ ? _buffers[soundId].state : kKSBufferFailed;
}

// The factor is one over the bytes per frame: 1 byte for 8-bit mono, 4 for 16-bit stereo. So
// 176400 bytes of 16-bit stereo at 44100 Hz last 0.25 * 176400 / 44100 = 1 second. An unloaded
// buffer gives -1 and any other format 0. The rate cannot be 0, as loading refuses that.
float KSSoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const _bufferInfo& buffer = _buffers[soundId];
    float factor = 0.0f;
    switch (buffer.format) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: break;
    }
    return factor * static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz);
}

ALsizei KSSoundEngine::bufferSizeInBytes(int soundId) const {
    return validateBufferId(soundId) ? _buffers[soundId].sizeInBytes : -1;
}

ALsizei KSSoundEngine::bufferFrequencyInHertz(int soundId) const {
    return validateBufferId(soundId) ? _buffers[soundId].frequencyInHertz : -1;
}

// ---- Sound sources ----

KSSoundSource* KSSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_) {
        return nullptr;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kKSNoSource)) {
        return nullptr;
    }
    // Ids handed out by earlier plays on this source must not reach the held source.
    _sourceInfo& info = _sources[sourceIndex];
    info.generation = info.generation + 1 < kGenerationLimit ? info.generation + 1 : 1;
    auto* source = new KSSoundSource(info.alSourceId, sourceIndex, this);
    // Locked before attaching, so that from here on the destructor of the source object is what
    // frees the slot, on the failure path too.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();
        return nullptr;
    }
    // The source may still carry the pitch, pan, gain and looping of an earlier play.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

bool KSSoundEngine::_soundSourceAttachToBuffer(KSSoundSource* soundSource, int soundId) {
    if (soundId < 0 || soundId >= bufferTotal_) {
        return false;
    }
    const ALuint source = soundSource->sourceId();
    if (sourceState(source) == AL_PLAYING) {
        alSourceStop(source);
    }
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[soundId].alBufferId));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        return false;
    }
    // Recorded only after OpenAL accepted the buffer, so that the source's entry and the object's
    // sound id keep describing what is really attached.
    _sources[soundSource->sourceIndex()].attachedBufferId = _buffers[soundId].alBufferId;
    soundSource->_setSoundIdField(soundId);
    return true;
}

// Called from the destructor of KSSoundSource. It only makes the source available again; a sound
// still playing on it goes on until it ends or the source is taken.
void KSSoundEngine::_soundSourcePreRelease(KSSoundSource* soundSource) {
    _lockSource(static_cast<int>(soundSource->sourceIndex()), false);
}

// ---- Gain, mute, enable ----

float KSSoundEngine::masterGain() const {
    if (mute_) {
        return _preMuteGain;
    }
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    alGetError();
    return gain;
}

// While muted the value is only stored, and unmuting applies it.
void KSSoundEngine::setMasterGain(float gain) {
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
    alGetError();
}

void KSSoundEngine::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    if (mute) {
        // The gain must be read before mute_ is set, because masterGain would then return the old
        // stored value. Unmuting likewise clears the flag first, or setMasterGain would store the
        // gain without applying it.
        _preMuteGain = masterGain();
        mute_ = true;
        alListenerf(AL_GAIN, 0.0f);
        alGetError();
    } else {
        mute_ = false;
        setMasterGain(_preMuteGain);
    }
}

// Disabling stops the sounds for good: enabling again lets new plays through but resumes nothing.
void KSSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!enabled) {
        stopAllSounds();
    }
}
