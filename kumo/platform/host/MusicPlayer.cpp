/*
 * Streams a decoded sound file through a small set of OpenAL buffers that go round: idle, filled
 * from the file, queued on the source, played, idle again. A mirror of the source's queue
 * remembers which file frame each buffer starts at, and the position is worked out from it. The
 * owner drives the player through the transport calls and `poll`, while the streaming thread tops
 * the queue up through `feed`; both take the same mutex first. The helpers that change the queue
 * take no lock and leave it to their caller to have the player's context current.
 */
#include "kumo/platform/host/MusicPlayer.h"

#include "kumo/platform/host/AudioFile.h"
#include "kumo/platform/host/HostLog.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The streaming thread works in the player's context whatever the owner makes current
// (an interruption makes none current), through ALC_EXT_thread_local_context.
struct ThreadContextFunctions {
    PFNALCSETTHREADCONTEXTPROC set = nullptr;
    PFNALCGETTHREADCONTEXTPROC get = nullptr;
};

// Looked up once, at the first feed. Both pointers stay null without the extension, and `feed`
// then falls back to the process's current context.
const ThreadContextFunctions& threadContextFunctions() {
    static const ThreadContextFunctions functions = [] {
        ThreadContextFunctions f;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE) {
            f.set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            f.get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        return f;
    }();
    return functions;
}

}  // namespace

// The file is checked before any OpenAL name is made. After that, an early return destroys the
// half-built player, and its destructor frees what exists so far.
std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::string& path) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) {
        log("no audio output for music file '%s'", path.c_str());
        return nullptr;
    }
    std::unique_ptr<AudioFile> file = AudioFile::open(path);
    if (!file) {
        return nullptr;
    }
    const int channels = file->channels();
    if (channels > 2) {
        log("music file '%s' has %d channels; at most 2 play", path.c_str(), channels);
        return nullptr;
    }
    if (file->frames() <= 0) {
        log("music file '%s' holds no sound", path.c_str());
        return nullptr;
    }

    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    player->_context = context;
    player->_format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    player->_sampleRate = file->sampleRate();
    player->_frames = file->frames();
    player->_duration = static_cast<double>(file->frames()) / file->sampleRate();
    player->_samples.resize(static_cast<size_t>(kBufferFrames) * static_cast<size_t>(channels));
    player->_file = std::move(file);
    // OpenAL keeps an error until it is read. An old one left here would make the check below
    // blame the wrong call.
    alGetError();
    alGenSources(1, &player->_source);
    if (alGetError() != AL_NO_ERROR) {
        player->_source = 0;
        return nullptr;
    }
    player->_idle.resize(kQueuedBuffers);
    alGenBuffers(kQueuedBuffers, player->_idle.data());
    if (alGetError() != AL_NO_ERROR) {
        // No names were made, so none may reach the destructor's delete.
        player->_idle.clear();
        return nullptr;
    }
    // Music is not placed in space: it sits on the listener.
    alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
        return nullptr;
    }
    // Last, when the player is complete, because `feed` may come from the other thread from here
    // on. It does nothing until `play` sets `_running`.
    AudioStreamer::add(player.get());
    return player;
}

MusicPlayer::~MusicPlayer() {
    // Taken off the streamer before anything is released, since `feed` uses the source, the
    // buffers and the file.
    AudioStreamer::remove(this);
    // Names belong to their context: never delete them through another one.
    if (!ownsCurrentContext()) {
        return;
    }
    if (_source != 0) {
        // Moves the queued names to `_idle`, so the delete below covers every buffer; OpenAL
        // refuses to delete one that is still attached to a source.
        clearQueue();
        alDeleteSources(1, &_source);
    }
    if (!_idle.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(_idle.size()), _idle.data());
    }
    alGetError();
}

bool MusicPlayer::ownsCurrentContext() const { return _context != nullptr && alcGetCurrentContext() == _context; }

int MusicPlayer::sourceState() const {
    if (!ownsCurrentContext()) {
        return AL_STOPPED;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state;
}

// ---- The queue ----

void MusicPlayer::takeBackPlayed() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL hands buffers back oldest first, so the front of `_queued` is the one that came off.
    // Popping both together keeps the mirror true, which `positionLocked` needs.
    for (; processed > 0 && !_queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _queued.pop_front();
        _idle.push_back(buffer);
    }
}

// Decodes one buffer and queues it. False means that no buffer is idle or that nothing is left to
// decode; the callers loop until then.
bool MusicPlayer::queueNext() {
    if (_idle.empty()) {
        return false;
    }
    int64_t got = 0;
    for (int wraps = 0; got == 0;) {
        if (_decodedAll) {
            return false;
        }
        got = _file->readFrames16(_samples.data(), kBufferFrames);
        if (got > 0) {
            break;
        }
        // The end of the file: round again while repeats are left (once per buffer, so a
        // file that yields nothing cannot spin).
        if (_loopsLeft == 0 || ++wraps > 1 || !_file->seekFrame(0)) {
            _decodedAll = true;
            return false;
        }
        // -1 is never counted down, so it repeats forever. Starting from 2, the count goes 2, 1, 0
        // and the file is decoded three times.
        if (_loopsLeft > 0) {
            --_loopsLeft;
        }
        _nextFrame = 0;
    }
    const ALuint buffer = _idle.back();
    const int channels = _format == AL_FORMAT_MONO16 ? 1 : 2;
    // The size is in bytes, two per 16-bit sample: a full stereo buffer is 8192 * 2 * 2 = 32768.
    // The last read of a pass may be shorter.
    alBufferData(buffer, _format, _samples.data(), static_cast<ALsizei>(got * channels * 2), _sampleRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    _idle.pop_back();
    // A buffer is not filled up across the end of the file: the next pass starts in a buffer of
    // its own. Its frames therefore run on from `startFrame` without a jump.
    _queued.push_back(Queued{buffer, _nextFrame, got});
    _nextFrame += got;
    return true;
}

void MusicPlayer::refill() {
    takeBackPlayed();
    if (sourceState() == AL_STOPPED) {
        // Everything queued has played; back to a fresh queue, whose buffers then count
        // as not yet played.
        alSourceRewind(_source);
    }
    while (queueNext()) {
    }
}

// The rewind comes first because OpenAL does not let AL_BUFFER change on a playing or paused
// source. Setting it to 0 then detaches the whole queue at once, played or not.
void MusicPlayer::clearQueue() {
    alSourceRewind(_source);
    alSourcei(_source, AL_BUFFER, 0);
    for (const Queued& q : _queued) {
        _idle.push_back(q.buffer);
    }
    _queued.clear();
}

// Leaves a filled queue on a source that is not playing; the caller decides whether to start it.
// At `frame` == `_frames` the first read yields nothing, so decoding wraps if repeats are left, or
// else the queue stays empty and the next `poll` reports the end.
void MusicPlayer::startAt(int64_t frame) {
    clearQueue();
    frame = std::clamp<int64_t>(frame, 0, _frames);
    if (!_file->seekFrame(frame)) {
        log("cannot move within music file; it starts from the top");
        frame = 0;
        _file->seekFrame(0);
    }
    _nextFrame = frame;
    _decodedAll = false;
    while (queueNext()) {
    }
}

void MusicPlayer::feed() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running || _paused) {
        return;
    }
    const ThreadContextFunctions& f = threadContextFunctions();
    if (f.set == nullptr) {
        if (ownsCurrentContext()) {
            feedLocked();
        }
        return;
    }
    ALCcontext* previous = f.get();
    // Makes the context current for this thread alone. `alcGetCurrentContext` then answers with it
    // here, so the `ownsCurrentContext` checks further down hold.
    if (f.set(static_cast<ALCcontext*>(_context)) != ALC_TRUE) {
        return;  // the context is gone
    }
    feedLocked();
    f.set(previous);
}

void MusicPlayer::feedLocked() {
    refill();
    // A queue that ran dry (the machine stalled) plays on with what is queued now.
    if (!_paused && !_queued.empty() && sourceState() != AL_PLAYING) {
        alSourcePlay(_source);
    }
}

// Rounded to the nearest frame and kept within the file: 1.5 s at 44100 Hz is frame 66150.
int64_t MusicPlayer::frameAt(double seconds) const {
    return std::clamp<int64_t>(std::llround(seconds * _sampleRate), 0, _frames);
}

double MusicPlayer::positionLocked() const {
    if (!_running || _queued.empty() || !ownsCurrentContext()) {
        return _position;
    }
    // The offset counts from the start of the whole queue, played buffers included.
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    // The end of the last queued buffer, used when the offset lies past all of them.
    int64_t frame = _queued.back().startFrame + _queued.back().frames;
    int64_t left = offset;
    // Walks the mirror to find the buffer the offset falls in. With 3616 frames from 16384 and
    // then 8192 frames from 0 queued, offset 4000 passes the first and leaves 384, so the position
    // is frame 384 of the next repeat.
    for (const Queued& q : _queued) {
        if (left < q.frames) {
            frame = q.startFrame + left;
            break;
        }
        left -= q.frames;
    }
    return std::clamp(static_cast<double>(frame) / _sampleRate, 0.0, _duration);
}

// ---- Transport ----

bool MusicPlayer::play() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!ownsCurrentContext()) {
        return false;
    }
    alGetError();
    alSourcef(_source, AL_GAIN, _volume);
    if (sourceState() == AL_PLAYING) {
        return alGetError() == AL_NO_ERROR;
    }
    if (_running) {
        // Paused, or run dry: go on with what is queued.
        refill();
        if (_queued.empty()) {
            // It ran to its end unnoticed: again from the top.
            _loopsLeft = _numberOfLoops;
            startAt(0);
        }
    } else {
        _loopsLeft = _numberOfLoops;
        startAt(frameAt(_position));
    }
    // A paused source goes on where it was held; a rewound one starts at the head of its queue.
    alSourcePlay(_source);
    _running = true;
    _paused = false;
    return alGetError() == AL_NO_ERROR;
}

void MusicPlayer::pause() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running || !ownsCurrentContext()) {
        return;
    }
    if (sourceState() == AL_PLAYING) {
        alSourcePause(_source);
    }
    // Set even when the source had run dry, so that `feed` does not start it again.
    _paused = true;
    alGetError();
}

void MusicPlayer::stop() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Read before `_running` is cleared and the queue emptied, because `positionLocked` needs both
    // to find the place.
    _position = positionLocked();
    _running = false;
    _paused = false;
    if (ownsCurrentContext()) {
        clearQueue();
        alGetError();
    }
}

bool MusicPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return sourceState() == AL_PLAYING;
}

double MusicPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return positionLocked();
}

void MusicPlayer::setCurrentTime(double seconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    // `std::clamp` would let NaN through, and it has no frame to round to.
    if (std::isnan(seconds)) {
        seconds = 0.0;
    }
    _position = std::clamp(seconds, 0.0, _duration);
    if (!_running || !ownsCurrentContext()) {
        return;
    }
    // A paused player stays paused at the new place, its queue ready.
    startAt(frameAt(_position));
    if (!_paused) {
        alSourcePlay(_source);
    }
    alGetError();
}

void MusicPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(_mutex);
    // OpenAL takes no negative gain. The value is kept even while the context is not current, and
    // `play` applies it again.
    _volume = std::isnan(volume) ? 0.0f : std::max(volume, 0.0f);
    if (ownsCurrentContext()) {
        alSourcef(_source, AL_GAIN, _volume);
        alGetError();
    }
}

// Counts from the pass being decoded now, not from the start of the play.
void MusicPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    _loopsLeft = loops;
    if (loops != 0) {
        _decodedAll = false;  // a decoder at the end of the file goes round again
    }
}

bool MusicPlayer::poll() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running || _paused || !ownsCurrentContext()) {
        return false;
    }
    feedLocked();
    // The end needs both: the last repeat decoded and its last buffer taken back. Clearing
    // `_running` then makes the next call return false, so the end is told once.
    if (!_decodedAll || !_queued.empty()) {
        return false;
    }
    _running = false;
    _position = 0.0;
    clearQueue();
    alGetError();
    return true;
}

}  // namespace host
