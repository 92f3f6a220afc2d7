#pragma once
// What the sprite and sprite-sheet tests share: a fresh resource root in a temporary
// directory with the GL context current, small PNG files written with libpng, and
// property-list text for sheets.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "platform/host/ScratchDirectory.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kumo::test {

/// Writes an 8-bit RGBA PNG of width x height from rows listed top row first.
inline bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

/// An opaque PNG of one colour.
inline bool writeSolidPng(const std::string& path, int width, int height, std::uint32_t rgba = 0xFFFFFFFF) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(static_cast<std::uint8_t>(rgba >> 24));
        pixels.push_back(static_cast<std::uint8_t>(rgba >> 16));
        pixels.push_back(static_cast<std::uint8_t>(rgba >> 8));
        pixels.push_back(static_cast<std::uint8_t>(rgba));
    }
    return writePng(path, width, height, pixels);
}

/// A property list whose root dictionary holds `body` (keys and values in XML form).
inline std::string plistText(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n" +
           body + "\n</dict></plist>\n";
}

/// A temporary resource root with the GL context current and the GPU's limits known.
/// Everything cached from it (paths, textures, sprite frames) is forgotten afterwards.
class SceneResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        Configuration::getInstance()->gatherGPUInfo();
        _root = _scratch.path() + "/Resources";
        std::filesystem::create_directories(_root);
        host::Paths::setResourceRoot(_root);
        FileUtils::destroyInstance();
        SpriteFrameCache::destroyInstance();
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        SpriteFrameCache::destroyInstance();
        Director::getInstance()->getTextureCache()->removeAllTextures();
        FileUtils::destroyInstance();
        host::Paths::reset();
    }

    /// The full path of a resource name.
    std::string resource(const std::string& name) const { return _root + "/" + name; }

    void writeResource(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(resource(name)).parent_path());
        hosttest::writeText(resource(name), text);
    }

    TextureCache* textures() const { return Director::getInstance()->getTextureCache(); }

    hosttest::ScratchDirectory _scratch;
    std::string _root;
};

}  // namespace kumo::test
