#pragma once

namespace host {

/// Something that plays from a queue of OpenAL buffers and must be topped up as it plays.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    /// Takes back the buffers that have played and queues fresh ones. Called from the
    /// streaming thread or from a loopback render, never while the stream is being removed.
    virtual void feed() = 0;
};

/// Keeps the streams fed. With the system's output one thread feeds every stream every
/// few milliseconds, so music goes on while the frame loop stalls or the director is paused;
/// a loopback output feeds them itself between the slices it renders, so what it mixes
/// does not depend on how threads are scheduled.
class AudioStreamer {
public:
    /// Starts feeding a stream (and starts the thread for the system output).
    static void add(AudioStream* stream);
    /// Stops feeding a stream; when this returns, no feed of it is under way.
    static void remove(AudioStream* stream);
    /// Feeds every stream once.
    static void feedAll();
};

}  // namespace host
