#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

/// Plays one long sound file (what AVAudioPlayer is on the phone). The file is decoded
/// whole into one OpenAL buffer and played on a source of its own in the OpenAL context
/// that is current when the player is made, so music needs the sound engine's context.
///
/// Finishing is not announced by itself: the owner calls `poll` (once a frame) and hears
/// true once when a play has run to its end.
class MusicPlayer {
public:
    /// A player for the file; null when the file cannot be decoded, is too long for one
    /// buffer, or no OpenAL context is current.
    static std::unique_ptr<MusicPlayer> create(const std::string& path);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    /// Nothing to prepare: the file is decoded at creation. True.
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
    double duration() const { return _duration; }

    float volume() const { return _volume; }
    void setVolume(float volume);
    /// -1 repeats forever, 0 plays once, n plays n + 1 times.
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);

    /// True once when a play has run to its end (every repeat done); the position is then
    /// back at the start. Starts the next repeat when one is left.
    bool poll();

private:
    MusicPlayer() = default;
    bool ownsCurrentContext() const;
    int sourceState() const;

    void* _context = nullptr;  // ALCcontext* the source and buffer belong to
    unsigned int _buffer = 0;
    unsigned int _source = 0;
    double _duration = 0.0;
    double _position = 0.0;    // while neither playing nor paused
    float _volume = 1.0f;
    int _numberOfLoops = 0;
    int _loopsLeft = 0;
    bool _running = false;     // a play is under way (playing or paused), not yet finished
};

}  // namespace host
