#include "kumo/platform/host/AudioStreamer.h"

#include "kumo/platform/host/AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

namespace {

// A tenth of what a music player keeps queued: a busy machine has ample slack.
constexpr std::chrono::milliseconds kFeedInterval{20};

// One feeding thread; each has its own stop flag, so a thread being joined is never
// taken for the one that a later `add` starts.
struct Feeder {
    std::thread thread;
    bool stopping = false;
};

struct Streams {
    std::mutex mutex;  // held while a feed runs, so a stream is never removed under it
    std::vector<AudioStream*> list;
    std::condition_variable wake;
    std::unique_ptr<Feeder> feeder;
};

Streams& streams() {
    static Streams* s = new Streams();  // outlives every static player
    return *s;
}

void feedLoop(Feeder* feeder) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!feeder->stopping) {
        for (AudioStream* stream : s.list) {
            stream->feed();
        }
        s.wake.wait_for(lock, kFeedInterval, [feeder] { return feeder->stopping; });
    }
}

}  // namespace

void AudioStreamer::add(AudioStream* stream) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.list.push_back(stream);
    if (AudioOutput::kind() == AudioOutput::Kind::System && !s.feeder) {
        s.feeder = std::make_unique<Feeder>();
        s.feeder->thread = std::thread(feedLoop, s.feeder.get());
    }
}

void AudioStreamer::remove(AudioStream* stream) {
    Streams& s = streams();
    std::unique_ptr<Feeder> finished;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.list.erase(std::remove(s.list.begin(), s.list.end(), stream), s.list.end());
        if (s.list.empty() && s.feeder) {
            s.feeder->stopping = true;
            finished = std::move(s.feeder);
        }
    }
    if (finished) {
        s.wake.notify_all();
        finished->thread.join();
    }
}

void AudioStreamer::feedAll() {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (AudioStream* stream : s.list) {
        stream->feed();
    }
}

}  // namespace host
