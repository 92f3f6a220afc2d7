/*
 * Decides whether a label gets the font it asked for or the replacement pair of files in the
 * writable directory. Each call takes a stamp of both files, but the costly trial load runs only
 * when the directory or a stamp differs from the last trial. The verdict stays in function
 * statics, shared by all callers under one mutex.
 */
#include "Classes/services/GameFont.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/text/BMFontConfiguration.h"

#include <sys/stat.h>

#include <mutex>
#include <tuple>

namespace {

// What a file is now, to see whether it changed since it was last tried.
struct FileStamp {
    bool exists = false;
    long long size = 0;
    long long modified = 0;

    bool operator==(const FileStamp&) const = default;
};

// A failed stat gives the default stamp, with exists false. The time is counted in nanoseconds, so
// two writes within one second can still differ: 5 s and 20 ns give 5000000020.
FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true, static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Whether the font at `fntPath` loads, with its page inside `directory`.
bool loads(const std::string& fntPath, const std::string& directory) {
    kumo::BMFontConfiguration* configuration = kumo::BMFontConfiguration::create(fntPath);
    if (configuration == nullptr) {
        kumo::log("%s does not parse; the bundled font is used", fntPath.c_str());
        return false;
    }
    const std::string& page = configuration->getAtlasName();
    // The prefix alone is not enough: a page such as the directory followed by "/../x.png" starts
    // correctly and still leads outside.
    if (page.compare(0, directory.size(), directory) != 0 || page.find("/..") != std::string::npos) {
        kumo::log("%s names a page outside its folder; the bundled font is used", fntPath.c_str());
        return false;
    }
    kumo::Image image;
    if (!image.initWithImageFile(page)) {
        kumo::log("the page of %s does not decode; the bundled font is used", fntPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string GameFont::bitmapFontFile(const std::string& fontFile) {
    const std::string directory = kumo::FileUtils::getInstance()->getWritablePath();
    const std::string fnt = directory + kNewestFont;
    const std::string page = directory + kNewestPage;
    const FileStamp fntStamp = stampOf(fnt);
    const FileStamp pageStamp = stampOf(page);
    if (!fntStamp.exists || !pageStamp.exists) {
        return fontFile;
    }
    // Labels ask for their font often: a newer font is tried once per change of its files.
    static std::mutex mutex;
    static std::string triedDirectory;
    static FileStamp triedFnt;
    static FileStamp triedPage;
    static bool usable = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::tie(triedDirectory, triedFnt, triedPage) != std::tie(directory, fntStamp, pageStamp)) {
        // Recorded before the trial, so a font that fails is not loaded and logged again until a
        // file changes.
        triedDirectory = directory;
        triedFnt = fntStamp;
        triedPage = pageStamp;
        usable = loads(fnt, directory);
    }
    return usable ? fnt : fontFile;
}
