/*
 * Keeps one texture per key and makes missing ones either at once or through a loader thread. An
 * asynchronous request goes from _requestQueue to loadImage, which decodes it and moves it to
 * _decodedQueue, where addImageAsyncCallBack collects it on the main thread. Each queue has its
 * own mutex, while _textures and _asyncRefCount have none because the loader does not touch them.
 * _asyncRefCount holds the number of requests not yet answered and decides when the scheduled step
 * is dropped.
 */
#include "kumo/graphics/TextureCache.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace kumo {
namespace {

// Lines of the texture listing are cut to what this buffer holds.
constexpr std::size_t kInfoLineSize = 4096;

void appendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A longer result is cut: vsnprintf is told 4095 and counts the terminating zero in that, so at
// most 4094 characters are appended.
void appendFormatted(std::string& text, const char* format, ...) {
    char line[kInfoLineSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, kInfoLineSize - 1, format, arguments);
    va_end(arguments);
    text += line;
}

// Asks only for a director that already exists, so that tearing down a cache does not create one.
// Null means there is no step to cancel.
Scheduler* directorScheduler() {
    Director* director = Director::getInstanceIfCreated();
    return director != nullptr ? director->getScheduler() : nullptr;
}

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // Joined first, because the loader uses this object's queues and mutexes; after that the loops
    // below can walk the queues without locking. The loader empties _requestQueue before it
    // leaves, so this waits until the pending files are decoded.
    if (_loadingThread) {
        waitForQuit();
    }
    // The scheduler does not know its targets go away.
    if (Scheduler* scheduler = directorScheduler()) {
        scheduler->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this);
    }
    // These requests get no callback; only the image that addImageAsync made for them is given up.
    for (ImageInfo& info : _decodedQueue) {
        info.image->release();
    }
    for (ImageInfo& info : _requestQueue) {
        info.image->release();
    }
    for (auto& entry : _textures) {
        entry.second->release();
    }
}

std::string TextureCache::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    const auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) {
        return cached->second;
    }

    Image* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            // The reference from new becomes the cache's own. The caller gets a borrowed pointer
            // and must retain the texture to keep it beyond its removal.
            _textures.emplace(fullPath, texture);
        } else {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    // The key is used as given, without a file search, and a hit returns the stored texture even
    // when a different image is passed.
    const auto cached = _textures.find(key);
    if (cached != _textures.end()) {
        return cached->second;
    }
    auto* texture = new Texture2D();
    if (image == nullptr || !texture->initWithImage(image)) {
        // An empty texture in the cache would be handed out for the key from now on.
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    // The reference from new stays with the cache; this second one is handed to the autorelease
    // pool, so the returned pointer outlives a removal of the key until the pool is drained.
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // An empty full path is not turned away here. With no entry under it, it passes through the
    // queues and comes back as FAILED, so the null arrives by callback like other failures.
    const auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) {
        if (callback) {
            callback(cached->second);
        }
        return;
    }

    // After waitForQuit the flag is still true, and a loader started with it would leave as soon
    // as its queue was empty, so it is cleared before the thread exists.
    if (!_loadingThread) {
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            _needQuit = false;
        }
        _loadingThread = std::make_unique<std::thread>(&TextureCache::loadImage, this);
    }

    // Armed while anything is pending; also re-armed should someone have cancelled it.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto step = static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack);
    if (!scheduler->isScheduled(step, this)) {
        scheduler->schedule(step, this, 0, false);
    }

    // Counted up once per queued request and down once in addImageAsyncCallBack, so zero there
    // means nothing is on its way.
    ++_asyncRefCount;
    ImageInfo request;
    request.asyncStruct = AsyncStruct{fullPath, callback};
    // Made here: reference counting is not for the loader thread.
    request.image = new Image();
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(std::move(request));
    }
    _sleepCondition.notify_one();
}

// Takes requests in order and holds neither mutex while decoding, so the main thread can queue and
// collect during a slow file.
void TextureCache::loadImage() {
    for (;;) {
        ImageInfo info;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The condition is checked before sleeping and after each wake-up, so early requests
            // and spurious wake-ups are both handled. Quitting takes effect only on an empty
            // queue: with three requests left, all three are still decoded.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            if (_requestQueue.empty()) {
                break;  // asked to quit, and nothing left to decode
            }
            info = std::move(_requestQueue.front());
            _requestQueue.pop_front();
        }

        // Spares a second decode while the first result is uncollected. The queue is first in,
        // first out, so the earlier request is handled before this one; if it failed, this one
        // normally finds no texture and gets null too.
        bool alreadyWaiting = false;
        {
            std::lock_guard<std::mutex> lock(_decodedMutex);
            for (const ImageInfo& waiting : _decodedQueue) {
                if (waiting.asyncStruct.filename == info.asyncStruct.filename) {
                    alreadyWaiting = true;
                    break;
                }
            }
        }

        const std::string& path = info.asyncStruct.filename;
        if (alreadyWaiting) {
            info.result = ImageInfo::Result::USE_CACHED;
        } else if (path.empty() || path.front() != '/') {
            // A name that resolved to nothing; the file search is not for this thread.
            info.result = ImageInfo::Result::FAILED;
        } else {
            info.result = info.image->initWithImageFileThreadSafe(path) ? ImageInfo::Result::DECODED
                                                                         : ImageInfo::Result::FAILED;
        }

        std::lock_guard<std::mutex> lock(_decodedMutex);
        _decodedQueue.push_back(std::move(info));
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    ImageInfo info;
    {
        // The lock ends before the callback runs, because the callback may call unbindImageAsync,
        // which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(_decodedMutex);
        if (_decodedQueue.empty()) {
            return;
        }
        info = std::move(_decodedQueue.front());
        _decodedQueue.pop_front();
    }

    const std::string& path = info.asyncStruct.filename;
    Texture2D* texture = nullptr;
    const auto cached = _textures.find(path);
    if (info.result == ImageInfo::Result::DECODED) {
        if (cached != _textures.end()) {
            // Cached in the meantime: that texture answers, the decoded copy is dropped.
            texture = cached->second;
        } else {
            texture = new Texture2D();
            if (texture->initWithImage(info.image)) {
                _textures.emplace(path, texture);
                // The extra reference keeps the texture alive for the requester even if the
                // callback removes it from the cache.
                texture->retain();
                texture->autorelease();
            } else {
                texture->release();
                texture = nullptr;
            }
        }
    } else if (info.result == ImageInfo::Result::USE_CACHED && cached != _textures.end()) {
        texture = cached->second;
    }

    if (info.asyncStruct.callback) {
        info.asyncStruct.callback(texture);
    }
    info.image->release();

    // Counted down after the callback, which may itself queue a request: the count then goes from
    // 1 to 2 and back to 1, and the step stays scheduled.
    if (--_asyncRefCount == 0) {
        if (Scheduler* scheduler = directorScheduler()) {
            scheduler->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this);
        }
    }
}

void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    std::lock_guard<std::mutex> lock(_decodedMutex);
    for (ImageInfo& info : _decodedQueue) {
        if (info.asyncStruct.filename == fullPath) {
            info.asyncStruct.callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_decodedMutex);
    // The requests stay in the queue, since addImageAsyncCallBack still has to release their
    // images and count them off.
    for (ImageInfo& info : _decodedQueue) {
        info.asyncStruct.callback = nullptr;
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    // The raw key comes first because textures made from an image may sit under keys that are not
    // paths; a hit also saves the file search.
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    return found != _textures.end() ? found->second : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    if (found != _textures.end()) {
        Texture2D* texture = found->second;
        // Erased before the release, so a texture destroyed by it is no longer listed.
        _textures.erase(found);
        texture->release();
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // The map is keyed by name, so finding a texture means walking it all. erase returns the next
    // entry, as the erased iterator is no longer valid.
    for (auto entry = _textures.begin(); entry != _textures.end();) {
        if (entry->second == texture) {
            entry = _textures.erase(entry);
            texture->release();
        } else {
            ++entry;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto entry = _textures.begin(); entry != _textures.end();) {
        Texture2D* texture = entry->second;
        // A count of 1 is the cache's own reference. At 2 something else still holds the texture,
        // possibly an autorelease pool.
        if (texture->getReferenceCount() == 1) {
            entry = _textures.erase(entry);
            texture->release();
        } else {
            ++entry;
        }
    }
}

void TextureCache::removeAllTextures() {
    // Emptied first: a texture's destructor must not find itself still listed.
    auto textures = std::move(_textures);
    // A moved-from map is valid but its content is unspecified, hence the explicit clear.
    _textures.clear();
    for (auto& entry : textures) {
        entry.second->release();
    }
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    unsigned long totalBytes = 0;
    for (const auto& [key, texture] : _textures) {
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        const auto wide = static_cast<unsigned long>(texture->getPixelsWide());
        const auto high = static_cast<unsigned long>(texture->getPixelsHigh());
        // Multiplied before dividing, so depths below 8 bits work: 64 by 64 at 4 bpp is 16384
        // bits, which gives 2048 bytes and prints as 2 KB.
        const unsigned long bytes = wide * high * bpp / 8;
        totalBytes += bytes;
        appendFormatted(info, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                        static_cast<unsigned long>(texture->getReferenceCount()),
                        static_cast<unsigned long>(texture->getName()), wide, high, static_cast<long>(bpp),
                        bytes / 1024);
    }
    appendFormatted(info, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                    static_cast<long>(_textures.size()), totalBytes / 1024,
                    static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    return info;
}

void TextureCache::waitForQuit() {
    {
        // Set under the mutex, so the loader cannot test the flag and then fall asleep past the
        // notification.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread) {
        if (_loadingThread->joinable()) {
            _loadingThread->join();
        }
        // An empty pointer is what makes addImageAsync start a new loader. Results already in
        // _decodedQueue stay there for the scheduled step.
        _loadingThread.reset();
    }
}

}  // namespace kumo
