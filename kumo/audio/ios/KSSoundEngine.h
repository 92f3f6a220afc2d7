#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"
#include "kumo/audio/ios/KSBufferLoadRequest.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KSAsynchBufferLoader;
class KSSoundSource;

enum {
    kKSBufferEmpty = 0,
    kKSBufferLoaded = 1,
    kKSBufferFailed = 2,
};

/// Failure sound ids of a play.
constexpr unsigned int kKSSoundRefused = 0xFEEDBAB;
constexpr unsigned int kKSNoSource = 0xFEEDFAC;

constexpr int kKSMaxSources = 32;
constexpr int kKSInitialBuffers = 64;
constexpr int kKSBufferGrowth = 16;
constexpr float kKSDefaultMixerRate = 44100.0f;

extern const char* const kKSN_BadAlContext;
extern const char* const kKSN_AsynchLoadComplete;

struct _bufferInfo {
    ALuint alBufferId = 0;
    int state = kKSBufferEmpty;
    void* data = nullptr;
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
};

struct _sourceInfo {
    bool usable = false;
    ALuint alSourceId = 0;
    ALuint attachedBufferId = 0;
    // Counts the plays on this source; a sound id carries it so that an id handed out
    // before the source was taken over never reaches the later sound.
    uint32_t generation = 0;
};

struct _sourceGroup {
    int nextIndex = 0;
    int scanIndex = 0;
    int totalSources = 0;
    bool enabled = false;  // set: plays in the group are refused
    bool nonInterruptible = false;
    std::vector<int> slots;  // (source index << 1) | lock bit
};

/// Reads a sound file into a block from the C allocator; see KSReadAudioFileData.
using KSFileReader = std::function<void*(const std::string& path, ALsizei* size, ALenum* format, ALsizei* rate)>;

/// Short sounds through OpenAL: one device and context, up to 32 sources handed out from
/// source groups, and a growable table of buffers filled from sound files.
///
/// A play returns a sound id: the source's index with the source's play count above it.
/// Stopping, pausing or resuming with an id acts only while that very play owns its source.
class KSSoundEngine : public KSAudioInterruptProtocol {
public:
    /// The next engine to open OpenAL asks the mixer for this rate.
    static void setMixerSampleRate(float sampleRate);
    /// Replaces the file reader of every engine (an empty function restores the real one).
    static void setFileReader(KSFileReader reader);

    KSSoundEngine();
    ~KSSoundEngine() override;
    KSSoundEngine(const KSSoundEngine&) = delete;
    KSSoundEngine& operator=(const KSSoundEngine&) = delete;

    /// The sound id, or kKSSoundRefused / kKSNoSource.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(unsigned int soundId);
    void pauseSound(unsigned int soundId);
    void resumeSound(unsigned int soundId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;
    /// Number of entries in the buffer table.
    int bufferTotal() const { return bufferTotal_; }
    int bufferState(int soundId) const;

    /// Loads the files on a thread of its own (after waiting for an earlier background
    /// load); the progress runs from 0 to 1 and "kKSN_AsynchLoadComplete" comes on the main
    /// thread. The main thread must leave those buffer ids alone meanwhile. Call on the
    /// main thread.
    void loadBuffersAsynchronously(const std::vector<KSBufferLoadRequest>& loadRequests);
    /// Waits for a background load to end.
    void waitForAsynchLoad();

    void defineSourceGroups(const int* sourceGroupDefinitions, unsigned int total);
    void defineSourceGroups(const std::vector<int>& sourceGroupDefinitions);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    unsigned int sourceGroupTotal() const { return _sourceGroupTotal; }

    /// A source of the group held for the caller, with the buffer attached; null when the
    /// engine does not work, no source is free or the buffer cannot be attached. The
    /// source is not handed to plays until the object is released.
    KSSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return context; }
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }
    /// The OpenAL source name behind a sound id, 0 when the id no longer owns its source.
    ALuint sourceForSoundId(unsigned int soundId) const;

    // Used by KSSoundSource.
    void _lockSource(int sourceIndex, bool lock);
    bool _soundSourceAttachToBuffer(KSSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(KSSoundSource* soundSource);

private:
    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int increment);
    bool _setUpSourceGroups(const int* definitions, unsigned int total);
    bool _redefineSourceGroups(const int* definitions, unsigned int total);
    void _freeSourceGroups();
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _testGetGain();
    void _dumpSourceGroupsInfo() {}
    bool validSourceGroup(int sourceGroupId) const;
    int sourceIndexForSoundId(unsigned int soundId) const;

    std::vector<_bufferInfo> _buffers;
    std::vector<_sourceInfo> _sources;
    std::vector<_sourceGroup> _sourceGroups;
    ALCcontext* context = nullptr;
    unsigned int _sourceGroupTotal = 0;
    float _preMuteGain = 1.0f;
    std::mutex _mutexBufferLoad;
    bool mute_ = false;
    bool enabled_ = true;
    int lastErrorCode_ = 0;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    int bufferTotal_ = 0;
    std::mutex _mutexAsynchLoad;
    std::unique_ptr<KSAsynchBufferLoader> _asynchLoader;
};
