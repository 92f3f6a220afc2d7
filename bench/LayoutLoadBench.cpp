/*
 * Writes a generated screen and its images to a temporary directory once per process, then times
 * GUIReader loading the screen from JSON or from binary. Screen owns that setup and the render
 * target, and it points the resource root at the directory. In loadLayout each iteration makes a
 * parse-only pass, a cold load if asked for, and a warm load, then gets the cost of each phase by
 * subtraction. The order matters, because the warm load relies on textures that an earlier load
 * left in the cache.
 */
#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Widget.h"
#include "studio/support/KsbWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Loading a screen of about 200 widgets (ten panels of images, buttons, texts, bars and
// check boxes over 20 distinct 64 x 64 images) from its JSON and its binary form, with the
// texture cache cold (emptied before each load) or warm. Each load is split into parse (the
// file read and parsed), textures (what the cold load costs over the warm one) and build
// (the rest: widgets, properties, placement). The split counts the loading thread's CPU time,
// which a busy machine disturbs less than the wall-clock time the benchmark itself reports.

namespace {

constexpr int kImages = 20;
constexpr int kPanels = 10;

// Returns false when the file cannot be opened or libpng reports an error. All four channels get
// the same value, so shade 40 gives the pixel (40, 40, 40, 40).
bool writePng(const std::string& path, int side, unsigned char shade) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(static_cast<size_t>(side) * 4, shade);
    bool written = false;
    // On an error libpng jumps back here with a nonzero value. The writing is then skipped,
    // written stays false and the cleanup below still runs. The row vector is built before this
    // point so that the jump cannot bypass its destructor.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < side; ++y) {
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Yields a single JSON member without enclosing braces, to be joined into a widget's options.
// Indexes wrap at kImages, so 23 refers to img3.png.
std::string image(const char* key, int index) {
    return std::string("\"") + key + R"(": {"path": "images/img)" + std::to_string(index % kImages) +
           R"(.png", "plistFile": "", "resourceType": 0})";
}

// The argument more is a list of members without a leading comma, and children is a list of
// objects without brackets. Either may be empty. Nothing is escaped, so names must not contain
// quotes or backslashes.
std::string widget(const std::string& className, const std::string& name, int x, int y, const std::string& more,
                   const std::string& children = "") {
    return R"({"classname": ")" + className + R"(", "options": {"name": ")" + name + R"(", "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "touchAble": true, "colorR": 255,
           "colorG": 255, "colorB": 255, "opacity": 255)" + (more.empty() ? "" : ", " + more) +
           R"(}, "children": [)" + children + "]}";
}

// Each panel holds 6 + 5 + 4 + 2 + 2 = 19 children. With the panels themselves and the root that
// makes 10 * 20 + 1 = 201 widgets. The image index moves on by 13 per panel, so the panels start
// at different images and together use all of them.
std::string screenLayout() {
    std::string panels;
    int imageIndex = 0;
    for (int p = 0; p < kPanels; ++p) {
        std::string children;
        auto add = [&](const std::string& child) { children += (children.empty() ? "" : ", ") + child; };
        for (int i = 0; i < 6; ++i) {
            add(widget("ImageView", "image" + std::to_string(i), 10 + i * 60, 10, image("fileNameData", imageIndex++)));
        }
        for (int i = 0; i < 5; ++i) {
            // A button takes two consecutive images but advances the index by one, so neighbours
            // share a texture: in the first panel, button 0 uses images 6 and 7 and button 1 uses
            // 7 and 8.
            add(widget("Button", "button" + std::to_string(i), 10 + i * 70, 40,
                       image("normalData", imageIndex) + ", " + image("pressedData", imageIndex + 1) +
                           R"(, "text": "Buy", "fontSize": 20)"));
            ++imageIndex;
        }
        for (int i = 0; i < 4; ++i) {
            add(widget("Label", "text" + std::to_string(i), 10 + i * 80, 70,
                       R"("text": "Cats 12345", "fontSize": 18, "fontName": "Arial")"));
        }
        for (int i = 0; i < 2; ++i) {
            add(widget("LoadingBar", "bar" + std::to_string(i), 100, 90 + i * 10,
                       image("textureData", imageIndex++) + R"(, "percent": 50)"));
        }
        for (int i = 0; i < 2; ++i) {
            add(widget("CheckBox", "check" + std::to_string(i), 300 + i * 30, 90,
                       image("backGroundBoxData", imageIndex) + ", " + image("frontCrossData", imageIndex + 1)));
        }
        // Panels are 100 high and 110 apart, so the last one spans 990 to 1090 and still fits the
        // design height of 1136.
        panels += (panels.empty() ? "" : ", ") +
                  widget("Panel", "panel" + std::to_string(p), 0, p * 110,
                         R"("width": 640, "height": 100, "colorType": 1, "bgColorOpacity": 200)", children);
    }
    return R"({"version": "1.5.0.0", "designWidth": 640, "designHeight": 1136, "widgetTree": )" +
           widget("Panel", "root", 0, 0, R"("width": 640, "height": 1136)", panels) + "}";
}

// The single instance is never deleted, so its target and files serve every benchmark here. A
// failed setup is not tried again: _ready stays false and each later get() returns null.
class Screen {
public:
    static Screen* get() {
        static Screen* screen = new Screen();
        return screen->_ready ? screen : nullptr;
    }

    void bind() { _target.bind(); }

private:
    Screen() : _target(640, 1136) {
        if (!_target.valid()) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kumo-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so from here on pattern is the name of the
        // new directory.
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        std::filesystem::create_directories(pattern + "/studio/images");
        for (int i = 0; i < kImages; ++i) {
            if (!writePng(pattern + "/studio/images/img" + std::to_string(i) + ".png", 64,
                          static_cast<unsigned char>(40 + i * 10))) {
                return;
            }
        }
        const std::string json = screenLayout();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it. The binary file below is made from the same string, which keeps both
        // forms describing the same widget tree.
        std::ofstream(pattern + "/studio/screen.json") << json;
        const std::vector<unsigned char> binary = studio::test::writeKsbFromJson(json);
        std::ofstream(pattern + "/studio/screen.ksb", std::ios::binary)
            .write(reinterpret_cast<const char*>(binary.data()), static_cast<std::streamsize>(binary.size()));
        // The root is changed before the FileUtils singleton is dropped, so the instance created
        // next starts out under the new root.
        host::Paths::setResourceRoot(pattern);
        kumo::FileUtils::destroyInstance();
        _ready = !binary.empty();
    }

    bench::OffscreenTarget _target;
    bool _ready = false;
};

// Milliseconds of wall-clock time and of this thread's CPU time since construction.
class Stopwatch {
public:
    Stopwatch() : _wall(bench::Clock::now()), _cpu(threadCpu()) {}
    double wall() const { return std::chrono::duration<double, std::milli>(bench::Clock::now() - _wall).count(); }
    double cpu() const { return threadCpu() - _cpu; }

private:
    // This clock counts only the calling thread, so a Stopwatch has to be read on the thread that
    // made it, and work done on other threads does not show. Seconds and nanoseconds are combined
    // into milliseconds: 2 s and 500,000 ns give 2000.5.
    static double threadCpu() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    bench::Clock::time_point _wall;
    double _cpu;
};

// A negative wall time marks a failed load. The zero defaults let a cold load that was never run
// pass the failure check in loadLayout.
struct Times {
    double wall = 0;
    double cpu = 0;
};

// The parse step alone: the file read and parsed as the loader does it.
Times parseTime(bool binary) {
    // Started before the file is read, so reading counts as parsing. The loader or document is
    // destroyed at the end of its branch, before the watch is read, so its teardown counts too.
    const Stopwatch watch;
    if (binary) {
        kumo::FileUtils* files = kumo::FileUtils::getInstance();
        ssize_t size = 0;
        unsigned char* bytes = files->getFileData(files->fullPathForFilename("studio/screen.ksb"), "rb", &size);
        studio::KsbLoader loader;
        benchmark::DoNotOptimize(loader.readBinaryBuffer(bytes, static_cast<size_t>(size)));
        std::free(bytes);
    } else {
        rapidjson::Document document;
        const std::string text = kumo::FileUtils::getInstance()->getStringFromFile("studio/screen.json");
        benchmark::DoNotOptimize(studio::JsonHelper::getInstance()->parse(document, text, "screen"));
    }
    return {watch.wall(), watch.cpu()};
}

// One whole load; a negative wall time when it gives no widget.
Times loadTime(bool binary) {
    const Stopwatch watch;
    kumo::ui::Widget* root = binary ? studio::GUIReader::getInstance()->widgetFromBinaryFile("studio/screen.ksb")
                                    : studio::GUIReader::getInstance()->widgetFromJsonFile("studio/screen.json");
    // Taken before the pool is cleared, so destroying the widget tree is not part of the load
    // time.
    const Times elapsed{watch.wall(), watch.cpu()};
    if (root == nullptr) {
        return {-1.0, 0.0};
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    return elapsed;
}

void loadLayout(benchmark::State& state, bool binary, bool cold) {
    Screen* screen = Screen::get();
    if (screen == nullptr) {
        state.SkipWithError("no GL context or no resources");
        return;
    }
    screen->bind();
    kumo::TextureCache* textures = kumo::Director::getInstance()->getTextureCache();
    // This load also fills the texture cache, which the warm variants never empty and rely on from
    // their first iteration. Its result is ignored, as a layout that cannot load is caught inside
    // the loop.
    loadTime(binary);  // fonts, shaders and first-use singletons are not what is measured
    double parse = 0;
    double build = 0;
    double texture = 0;
    for (auto _ : state) {
        const Times parsed = parseTime(binary);
        Times coldLoad;
        if (cold) {
            textures->removeAllTextures();
            coldLoad = loadTime(binary);
        }
        // Runs in the cold variants too, as the baseline without texture work, using what the cold
        // load has just cached.
        const Times warmLoad = loadTime(binary);
        if (coldLoad.wall < 0 || warmLoad.wall < 0) {
            state.SkipWithError("the layout did not load");
            return;
        }
        // With 4 ms to parse, 30 ms cold and 12 ms warm, build gets 12 - 4 = 8 and textures 30 -
        // 12 = 18. The terms come from separate runs, so noise can push a small difference below
        // zero.
        parse += parsed.cpu;
        build += warmLoad.cpu - parsed.cpu;
        texture += cold ? coldLoad.cpu - warmLoad.cpu : 0.0;
        // Only one load is reported as the iteration's time, in seconds: 30 ms is passed as 0.03.
        state.SetIterationTime((cold ? coldLoad.wall : warmLoad.wall) / 1000.0);
    }
    // The sums cover all iterations, and this flag divides them by the iteration count.
    const auto perLoad = benchmark::Counter::kAvgIterations;
    state.counters["parse_ms"] = benchmark::Counter(parse, perLoad);
    state.counters["build_ms"] = benchmark::Counter(build, perLoad);
    state.counters["textures_ms"] = benchmark::Counter(texture, perLoad);
}

void BM_LayoutJsonCold(benchmark::State& state) { loadLayout(state, false, true); }
void BM_LayoutJsonWarm(benchmark::State& state) { loadLayout(state, false, false); }
void BM_LayoutBinaryCold(benchmark::State& state) { loadLayout(state, true, true); }
void BM_LayoutBinaryWarm(benchmark::State& state) { loadLayout(state, true, false); }

// Manual time is needed because an iteration also contains the parse-only pass and, when cold, the
// extra warm load, which would otherwise be counted.
BENCHMARK(BM_LayoutJsonCold)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutJsonWarm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutBinaryCold)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutBinaryWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
