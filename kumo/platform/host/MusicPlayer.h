#pragma once

#include "kumo/platform/host/AudioStreamer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class AudioFile;

/// Plays one long sound file (what AVAudioPlayer is on the phone). The file is decoded as
/// it plays, a few small buffers ahead, into an OpenAL buffer queue on a source of its own
/// in the OpenAL context that is current when the player is made (music needs the sound
/// engine's context), so memory does not grow with the length of the piece. Repeats follow
/// each other without a gap.
///
/// Finishing is not announced by itself: the owner calls `poll` (once a frame) and hears
/// true once when a play has run to its end.
class MusicPlayer : private AudioStream {
public:
    /// Frames in one queued buffer, and buffers kept queued (about 0.75 s at 44.1 kHz).
    static constexpr int kBufferFrames = 8192;
    static constexpr int kQueuedBuffers = 4;

    /// A player for the file; null when the file cannot be decoded, holds no sound or more
    /// than two channels, or no OpenAL context is current.
    static std::unique_ptr<MusicPlayer> create(const std::string& path);
    ~MusicPlayer() override;
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    /// Nothing to prepare: the first buffers are decoded when the play starts. True.
    bool prepareToPlay() { return true; }
    /// Starts or continues from the current time. False on an OpenAL error.
    bool play();
    /// Holds the position; `play` continues from it.
    void pause();
    /// Stops; the current time is kept, as it is on the phone.
    void stop();
    bool isPlaying() const;

    /// Position in seconds within the file.
    double currentTime() const;
    /// Moves to a position (clamped to the file); a playing player goes on from there.
    void setCurrentTime(double seconds);
    /// The length the file's header states.
    double duration() const { return _duration; }

    float volume() const { return _volume; }
    void setVolume(float volume);
    /// -1 repeats forever, 0 plays once, n plays n + 1 times.
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);

    /// True once when a play has run to its end (every repeat done); the position is then
    /// back at the start.
    bool poll();

private:
    // One buffer on the source's queue and the file frame its samples start at.
    struct Queued {
        unsigned int buffer;
        int64_t startFrame;
        int64_t frames;
    };

    MusicPlayer() = default;
    void feed() override;
    bool ownsCurrentContext() const;
    int sourceState() const;
    void feedLocked();
    void refill();
    void takeBackPlayed();
    bool queueNext();
    void clearQueue();
    void startAt(int64_t frame);
    int64_t frameAt(double seconds) const;
    double positionLocked() const;

    mutable std::mutex _mutex;  // the streaming thread feeds while the owner calls
    void* _context = nullptr;   // ALCcontext* the source and buffers belong to
    std::unique_ptr<AudioFile> _file;
    std::vector<int16_t> _samples;  // one buffer's worth, reused
    int _format = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    unsigned int _source = 0;
    std::vector<unsigned int> _idle;  // buffers not on the queue
    std::deque<Queued> _queued;       // mirrors the source's queue, oldest first
    int64_t _nextFrame = 0;           // where decoding goes on
    bool _decodedAll = false;         // the last repeat is decoded: nothing more to queue
    double _duration = 0.0;
    double _position = 0.0;  // while neither playing nor paused
    float _volume = 1.0f;
    int _numberOfLoops = 0;
    int _loopsLeft = 0;      // repeats still to decode; -1 forever
    bool _running = false;   // a play is under way (playing or paused), not yet finished
    bool _paused = false;
};

}  // namespace host
