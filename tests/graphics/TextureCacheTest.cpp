/*
 * Loads images through a TextureCache and checks what is cached, who holds references and when
 * callbacks arrive. Each test gets its own cache and a scratch resource directory with two PNGs
 * and one broken file. Synchronous loads answer at once; asynchronous ones are decoded by a loader
 * and delivered when the test steps the director's scheduler, so no uncached request is answered
 * before such a step. The cache arms that step while requests are open and disarms it when the
 * last is done.
 */
#include "kumo/graphics/TextureCache.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/Paths.h"
#include "platform/host/ScratchDirectory.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kumo::Image;
using kumo::Scheduler;
using kumo::Texture2D;
using kumo::TextureCache;

// An opaque RGBA PNG of one colour.
bool writePng(const std::string& path, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // The same row is written for every line, so the buffer needs width * 4 bytes whatever the
    // height.
    const std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 0xC0);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero. The
    // block is skipped, written stays false, and the cleanup below runs on both paths.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Lets the tests name the per-frame step the cache arms on the scheduler.
class InspectableCache : public TextureCache {
public:
    static kumo::SEL_SCHEDULE step() {
        // C++ lets a derived class take the address of a protected member only through its own
        // name, hence InspectableCache:: and the cast.
        return static_cast<kumo::SEL_SCHEDULE>(&InspectableCache::addImageAsyncCallBack);
    }
};

// What an asynchronous request got back.
struct Answer {
    // Counting the calls tells a callback that brought null from one that never came.
    int calls = 0;
    Texture2D* texture = nullptr;

    // The callback keeps a pointer to this object, so an Answer must stay in place until its
    // request is finished or dropped.
    TextureCache::Callback callback() {
        return [this](Texture2D* t) {
            ++calls;
            texture = t;
        };
    }
};

// A resource root in a temporary directory holding "a.png" (2 x 3), "b.png" (64 x 64) and
// "broken.png" (not an image), and a cache of its own.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        kumo::Configuration::getInstance()->gatherGPUInfo();
        root = scratch / "Resources";
        std::filesystem::create_directories(root);
        host::Paths::setResourceRoot(root);
        // Drops the FileUtils singleton so that the next use builds one that starts from the
        // scratch root.
        kumo::FileUtils::destroyInstance();
        ASSERT_TRUE(writePng(root + "/a.png", 2, 3));
        ASSERT_TRUE(writePng(root + "/b.png", 64, 64));
        hosttest::writeText(root + "/broken.png", "not an image at all");
        scheduler = kumo::Director::getInstance()->getScheduler();
        cache = new InspectableCache();
    }

    // The loader is stopped before the cache goes, and the pool is drained to free autoreleased
    // textures. The singleton and the paths are reset last, so later tests do not look into the
    // scratch directory. A test that released the cache itself sets it to null.
    void TearDown() override {
        if (cache != nullptr) {
            cache->waitForQuit();
            cache->release();
        }
        drainPool();
        kumo::FileUtils::destroyInstance();
        host::Paths::reset();
    }

    // Does by hand what the end of a frame would do, since no main loop runs here.
    static void drainPool() { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Steps the director's scheduler, as frames do, until `done`; the bound, far beyond what
    // loading takes even on a starved machine, only keeps a fault from hanging the test.
    bool stepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            scheduler->update(1.0f / 60);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool stepScheduled() const { return scheduler->isScheduled(InspectableCache::step(), cache); }

    std::string path(const std::string& name) const { return root + "/" + name; }

    hosttest::ScratchDirectory scratch;
    std::string root;
    Scheduler* scheduler = nullptr;
    InspectableCache* cache = nullptr;
};

// The short name and the full path lead to the same entry, so the second and third loads return
// the first texture and the count stays 1.
TEST_F(TextureCacheTest, NamesOfOneFileShareOneTexture) {
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 3);
    EXPECT_NE(texture->getName(), 0u);
    // The cache's reference is the only one.
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    EXPECT_EQ(cache->addImage("a.png"), texture);
    EXPECT_EQ(cache->addImage(path("a.png")), texture);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(path("a.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
}

TEST_F(TextureCacheTest, FilesThatGiveNoTextureCacheNothing) {
    const int maxSize = kumo::Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    // A well-formed PNG that is one pixel wider than the GPU allows, so it decodes but cannot
    // become a texture.
    ASSERT_TRUE(writePng(path("wide.png"), maxSize + 1, 1));
    for (const char* name : {"", "missing.png", "broken.png", "wide.png"}) {
        EXPECT_EQ(cache->addImage(name), nullptr) << name;
    }
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // A later good file is still welcome.
    EXPECT_NE(cache->addImage("a.png"), nullptr);
}

TEST_F(TextureCacheTest, ImagesAreCachedUnderTheCallersKey) {
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xFF);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));

    Texture2D* texture = cache->addImage(image, "/white");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    // Autoreleased on top of the cache's reference.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // Emptying the pool removes the autoreleased reference and leaves only the cache's.
    drainPool();
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    // A cached key answers without the image.
    EXPECT_EQ(cache->addImage(nullptr, "/white"), texture);
    EXPECT_EQ(cache->getTextureForKey("/white"), texture);
    image->release();
}

TEST_F(TextureCacheTest, AnImageThatCannotBecomeATextureIsNotCached) {
    const int wide = kumo::Configuration::getInstance()->getMaxTextureSize() + 1;
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(wide) * 4, 0xFF);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), wide, 1, 8));

    // The image itself was accepted above; it is the texture that cannot be made, and the key must
    // not stay behind with nothing under it.
    EXPECT_EQ(cache->addImage(image, "too-wide"), nullptr);
    // A null image is answered only if its key is already cached, as in the test before; here it
    // is not.
    EXPECT_EQ(cache->addImage(nullptr, "no-image"), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(cache->getTextureForKey("too-wide"), nullptr);
    image->release();
}

TEST_F(TextureCacheTest, TexturesAreRemovedByKeyAndByTexture) {
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The extra references keep both textures alive after the cache lets go, so their counts can
    // still be read: 2 before removal, 1 after.
    a->retain();
    b->retain();

    cache->removeTextureForKey("never-cached.png");
    EXPECT_EQ(cache->getTextureCount(), 2u);

    cache->removeTextureForKey("a.png");  // the short name finds the full path
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);

    cache->removeTexture(b);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    cache->removeTexture(nullptr);

    // A new load makes a new texture.
    Texture2D* again = cache->addImage("a.png");
    EXPECT_NE(again, nullptr);
    // The old texture is still held, so its address cannot be used again and the comparison proves
    // that a new object was made.
    EXPECT_NE(again, a);
    a->release();
    b->release();
}

TEST_F(TextureCacheTest, UnusedTexturesGoAndUsedOnesStay) {
    Texture2D* used = cache->addImage("a.png");
    ASSERT_NE(cache->addImage("b.png"), nullptr);
    used->retain();

    // Unused means that only the cache holds the texture. This one has 2 references and stays,
    // while the other has 1 and goes.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("a.png"), used);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);

    // Drops every entry whatever its count; the test's own reference keeps the texture alive.
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(used->getReferenceCount(), 1u);
    used->release();
}

TEST_F(TextureCacheTest, DescriptionsCountAndListTheTextures) {
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");

    // 64 x 64 RGBA8888: 16 KB.
    const std::string expected = "\"" + path("b.png") + "\" rc=1 id=" + std::to_string(b->getName()) +
                                 " 64 x 64 @ 32 bpp => 16 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 16 KB (0.02 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);

    // A line is cut to its buffer.
    const std::vector<std::uint8_t> pixel(4, 0xFF);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixel.data(), 4, 1, 1, 8));
    // Empties the cache so that the long key's line comes first and the position found below is
    // that line's length.
    cache->removeAllTextures();
    ASSERT_NE(cache->addImage(image, std::string(5000, 'k')), nullptr);
    image->release();
    const std::string info = cache->getCachedTextureInfo();
    const std::size_t firstLine = info.find("TextureCache dumpDebugInfo");
    // The summary begins after 4094 characters, fewer than the 5000 of the key alone, so the line
    // was cut.
    EXPECT_EQ(firstLine, 4094u);
}

TEST_F(TextureCacheTest, AsyncLoadCompletesThroughTheSchedulersStep) {
    Answer answer;
    cache->addImageAsync("a.png", answer.callback());
    // However fast the loader is, nothing can arrive yet, because no step has run.
    EXPECT_EQ(answer.calls, 0);
    EXPECT_TRUE(stepScheduled());

    ASSERT_TRUE(stepUntil([&] { return answer.calls > 0; }));
    EXPECT_EQ(answer.calls, 1);
    ASSERT_NE(answer.texture, nullptr);
    EXPECT_EQ(answer.texture->getPixelsWide(), 2);
    EXPECT_EQ(cache->getTextureForKey("a.png"), answer.texture);
    EXPECT_FALSE(stepScheduled());

    // Cached now: answered at once.
    Answer cached;
    // A cached name is answered inside the call itself, so the step is not armed again.
    cache->addImageAsync("a.png", cached.callback());
    EXPECT_EQ(cached.calls, 1);
    EXPECT_EQ(cached.texture, answer.texture);
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheTest, RequestsForOneFileGetOneTexture) {
    Answer first;
    Answer second;
    cache->addImageAsync("b.png", first.callback());
    // No step has run since the first request, so the texture cannot be cached yet and this one
    // has to wait too. Whichever finishes second must find the first one's texture instead of
    // adding its own.
    cache->addImageAsync(path("b.png"), second.callback());
    ASSERT_TRUE(stepUntil([&] { return first.calls > 0 && second.calls > 0; }));
    EXPECT_NE(first.texture, nullptr);
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheTest, FailedAsyncLoadsCallBackWithNullAndDisarmTheStep) {
    Answer missing;
    Answer broken;
    Answer good;
    cache->addImageAsync("missing.png", missing.callback());
    cache->addImageAsync("broken.png", broken.callback());
    cache->addImageAsync("a.png", good.callback());
    // Failures have to count as finished requests. If they did not, the step would stay armed
    // after the last callback.
    ASSERT_TRUE(stepUntil([&] { return missing.calls + broken.calls + good.calls == 3; }));
    EXPECT_EQ(missing.texture, nullptr);
    EXPECT_EQ(broken.texture, nullptr);
    EXPECT_NE(good.texture, nullptr);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheTest, TheLoaderWakesForEveryRequest) {
    // Each request finds the loader asleep again; a missed wake-up would stall one of them.
    for (int i = 0; i < 50; ++i) {
        // Without this, every round after the first would be answered from the cache and never
        // reach the loader.
        cache->removeAllTextures();
        Answer answer;
        cache->addImageAsync("a.png", answer.callback());
        ASSERT_TRUE(stepUntil([&] { return answer.calls > 0; })) << "request " << i;
        ASSERT_NE(answer.texture, nullptr);
    }
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheTest, UnboundRequestsAreNotCalledBack) {
    Answer a;
    Answer b;
    cache->addImageAsync("a.png", a.callback());
    cache->addImageAsync("b.png", b.callback());
    // The loader finishes what it was given before it stops: both wait decoded.
    cache->waitForQuit();
    // Both images are decoded, but no step has run, so the callback is removed before it could
    // have been called, whatever the timing.
    cache->unbindImageAsync("a.png");
    // Waits for the step to disarm, since the unbound request has no callback to wait for.
    ASSERT_TRUE(stepUntil([&] { return !stepScheduled(); }));
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    // Still loaded and cached.
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);

    // A request after the stop starts a new loader.
    cache->removeAllTextures();
    Answer later;
    cache->addImageAsync("a.png", later.callback());
    cache->waitForQuit();
    // Drops the callbacks of all waiting requests, yet the load still ends up in the cache.
    cache->unbindAllImageAsync();
    ASSERT_TRUE(stepUntil([&] { return !stepScheduled(); }));
    EXPECT_EQ(later.calls, 0);
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
}

TEST_F(TextureCacheTest, ACacheReleasedWithRequestsInFlightLeavesNothingBehind) {
    Answer answer;
    cache->addImageAsync("a.png", answer.callback());
    cache->addImageAsync("b.png", answer.callback());
    // Released without waitForQuit, so the cache itself must end its loader and leave the
    // scheduler while two requests are open.
    cache->release();
    // Tells TearDown that there is no cache left to stop or release.
    cache = nullptr;
    // The scheduler must not step a cache that is gone.
    for (int i = 0; i < 5; ++i) {
        // A few steps give a leftover registration the chance to fire; the count of 0 shows that
        // neither callback ran.
        scheduler->update(1.0f / 60);
    }
    EXPECT_EQ(answer.calls, 0);
}

// Needs no fixture, as nothing is loaded. A count of 1 means that the director holds the only
// reference.
TEST(TextureCacheDirectorTest, TheDirectorOwnsACache) {
    TextureCache* cache = kumo::Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getReferenceCount(), 1u);
}

}  // namespace
