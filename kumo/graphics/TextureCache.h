#pragma once
// The director's cache of textures, keyed by full file path or by a key of the caller's
// choice, with an optional loader thread that decodes files off the main thread.

#include "kumo/foundation/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace kumo {

class Image;
class Texture2D;

/// `addImage(path)` resolves the name through FileUtils and returns the texture already made
/// for that full path, or decodes and uploads the file and keeps the texture. The cache holds
/// one reference to each texture until it is removed, whatever its use.
///
/// The asynchronous path: `addImageAsync` queues the full path for a loader thread (started on
/// the first request) that decodes the file; a per-frame step armed on the director's scheduler
/// turns one decoded image per frame into a texture on the main thread and calls the requester
/// back, with null when the file could not be decoded or uploaded.
///
/// Everything but the loader runs on the main thread. The loader touches only its two queues
/// (each under its own mutex) and the images handed to it; it never reads the texture map.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    /// One asynchronous request: the resolved path and who to tell (may be empty).
    struct AsyncStruct {
        std::string filename;
        Callback callback;
    };

    /// A request on its way through the loader. The image is made on the main thread (the
    /// loader only decodes into it) and released there.
    struct ImageInfo {
        enum class Result {
            /// Not decoded yet.
            PENDING,
            DECODED,
            /// Not decoded: the same path was already decoded and waiting; the texture made
            /// for that one answers this request too.
            USE_CACHED,
            FAILED,
        };
        AsyncStruct asyncStruct;
        Image* image = nullptr;
        Result result = Result::PENDING;
    };

    TextureCache();
    /// Stops a loader still running, cancels the per-frame step and releases every texture.
    ~TextureCache() override;

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// "<TextureCache | Number of textures = N>".
    virtual std::string getDescription() const;

    /// The texture for the file, made and cached on first use; null when the name resolves to
    /// nothing, the file does not decode or the image cannot become a texture (nothing is
    /// cached then).
    Texture2D* addImage(const std::string& path);
    /// The texture cached under `key`, or a new one made from `image` and cached under `key`
    /// (returned autoreleased on top of the cache's reference). Null, caching nothing, when
    /// the image cannot become a texture.
    Texture2D* addImage(Image* image, const std::string& key);

    /// Decodes the file on the loader thread and calls back on the main thread from the
    /// scheduler's step: with the texture, or with null on failure. A path already cached is
    /// answered before this returns.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    /// Forgets the callback of the first decoded request for the path that is waiting for the
    /// main thread. Requests not yet decoded keep theirs.
    virtual void unbindImageAsync(const std::string& path);
    /// Forgets the callbacks of every decoded request waiting for the main thread.
    virtual void unbindAllImageAsync();

    /// The texture under the key as given, else under the key's full path; null if neither.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// Releases and forgets the texture found as getTextureForKey finds it.
    void removeTextureForKey(const std::string& key);
    /// Releases and forgets the texture under whatever key it is cached.
    void removeTexture(Texture2D* texture);
    /// Releases and forgets every texture that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    /// One line per texture (key, reference count, GL name, size, bits per pixel, KB) and a
    /// total line; what the debug console prints.
    std::string getCachedTextureInfo() const;

    /// Asks the loader to finish the requests it has and stop, and joins it. A later request
    /// starts a new loader.
    void waitForQuit();

    std::size_t getTextureCount() const { return _textures.size(); }

protected:
    /// The loader thread's body.
    void loadImage();
    /// The main-thread step: one decoded request per call.
    void addImageAsyncCallBack(float dt);

    std::unique_ptr<std::thread> _loadingThread;

    std::deque<ImageInfo> _requestQueue;
    std::deque<ImageInfo> _decodedQueue;

    // Guards the request queue and the quit flag, and serves the loader's wake-up: a request
    // queued between the loader's look at the queue and its wait cannot be missed.
    std::mutex _requestMutex;
    std::mutex _decodedMutex;
    std::condition_variable _sleepCondition;

    bool _needQuit = false;
    int _asyncRefCount = 0;

    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace kumo
