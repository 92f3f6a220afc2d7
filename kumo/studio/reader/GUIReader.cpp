/*
 * Turns a layout file into a widget tree and keeps the path state needed while doing so. Both
 * loaders first record the layout's directory through enterLayout, then read and check the file,
 * and hand its root to a versioned properties reader that builds the widgets. The resolve methods
 * for names inside a layout depend on that recorded directory, so they answer for the layout
 * entered last. A properties reader lives for one load and is released once its tree is built.
 */
#include "kumo/studio/reader/GUIReader.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ResourcePath.h"
#include "kumo/studio/reader/WidgetPropertiesReader0250.h"
#include "kumo/studio/reader/WidgetPropertiesReader0300.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace studio {

namespace {

GUIReader* s_instance = nullptr;

// The directory part of a path, up to and including its last "/"; "" without one.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The slash is kept so that a name can be appended directly: "ui/main.json" gives "ui/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The leading decimal digits of a text, saturating; 0 without digits.
long long leadingNumber(const std::string& text) {
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // A value up to the limit leaves room for ten times itself plus 9. Beyond it the result
        // becomes LLONG_MAX, which is itself above the limit, so later digits cannot wrap it.
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

GUIReader* GUIReader::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) GUIReader();
    }
    return s_instance;
}

void GUIReader::destroyInstance() {
    if (s_instance != nullptr) {
        GUIReader* instance = s_instance;
        // The pointer is cleared before the release, so a getInstance call made during destruction
        // cannot return the object being destroyed.
        s_instance = nullptr;
        instance->release();
    }
}

GUIReader::GUIReader() = default;

GUIReader::~GUIReader() = default;

int GUIReader::getVersionInteger(const char* version) const {
    std::string text = version != nullptr ? version : "";
    if (text.size() < 7) {
        return 0;
    }
    long long pieces[4] = {0, 0, 0, 0};
    for (long long& piece : pieces) {
        const size_t dot = text.find('.');
        if (dot == std::string::npos) {
            piece = leadingNumber(text);
            if (!text.empty()) {
                text.pop_back();
            }
        } else {
            piece = leadingNumber(text.substr(0, dot));
            text = text.substr(dot + 1);
        }
    }
    // A saturated piece times 1000 would overflow long long, so the sum is made in long double and
    // capped at INT_MAX before the cast.
    const long double sum = static_cast<long double>(pieces[0]) * 1000 + static_cast<long double>(pieces[1]) * 100 +
                            static_cast<long double>(pieces[2]) * 10 + static_cast<long double>(pieces[3]);
    return sum >= INT_MAX ? INT_MAX : static_cast<int>(sum);
}

void GUIReader::storeFileDesignSize(const char* fileName, const kumo::Size& size) {
    const std::string name = fileName != nullptr ? fileName : "";
    // Both numbers share one flat map under the file name plus a suffix, such as "main.jsonwidth".
    // getFileDesignSize must build the same keys, and storing again replaces the old size.
    _fileDesignSizes[name + "width"] = kumo::Value(size.width);
    _fileDesignSizes[name + "height"] = kumo::Value(size.height);
}

kumo::Size GUIReader::getFileDesignSize(const char* fileName) const {
    const std::string name = fileName != nullptr ? fileName : "";
    const auto width = _fileDesignSizes.find(name + "width");
    const auto height = _fileDesignSizes.find(name + "height");
    if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end()) {
        return kumo::Size::ZERO;
    }
    return kumo::Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::setFilePath(const std::string& path) { _filePath = path; }

void GUIReader::enterLayout(const std::string& fileName, const std::string& fullPath) {
    _filePath = directoryOf(fullPath);
    // The check directory comes from the name as the caller gave it, not from the full path:
    // "ui/main.json" gives "ui/" even when the full path is absolute.
    _rootRelativeDirectory =
        kumo::FileUtils::getInstance()->isAbsolutePath(fileName) ? std::string() : directoryOf(fileName);
}

std::string GUIReader::resolveLayoutPath(const std::string& name) const {
    if (name.empty()) {
        return name;
    }
    // The check runs on the root-relative path, while the result is built on _filePath. From
    // "ui/", the name "../img/a.png" stays inside the root and "../../a.png" does not. A leading
    // slash needs its own test, because joining would hide it behind the directory.
    if (name.front() == '/' || !isInsideResourceRoot(_rootRelativeDirectory + name)) {
        kumo::log("studio: refused \"%s\" named by the layout in %s: it leaves the resource root", name.c_str(),
                  _filePath.c_str());
        return "";
    }
    return _filePath + name;
}

std::string GUIReader::resolveRootPath(const std::string& name) const {
    if (!isInsideResourceRoot(name)) {
        kumo::log("studio: refused \"%s\" named by the layout in %s: it leaves the resource root", name.c_str(),
                  _filePath.c_str());
        return "";
    }
    return name;
}

kumo::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : "";
    enterLayout(name, name);
    const std::string text = kumo::FileUtils::getInstance()->getStringFromFile(name);
    if (text.empty()) {
        kumo::log("studio: cannot read the layout %s", name.c_str());
        return nullptr;
    }
    rapidjson::Document document;
    if (!JsonHelper::getInstance()->parse(document, text, name)) {
        return nullptr;
    }
    const JsonHelper* json = JsonHelper::getInstance();
    // A missing or non-string version stays 0 and so selects the 0250 reader, as does any version
    // up to 249.
    int version = 0;
    if (json->hasMember(document, "version") && document["version"].IsString()) {
        version = getVersionInteger(document["version"].GetString());
    }
    WidgetPropertiesReader* reader = nullptr;
    if (version > 249) {
        reader = WidgetPropertiesReader0300::create();
    } else {
        reader = WidgetPropertiesReader0250::create();
    }
    if (reader == nullptr) {
        return nullptr;
    }
    kumo::ui::Widget* widget = reader->createWidget(document, _filePath.c_str(), name.c_str());
    reader->release();
    return widget;
}

kumo::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : "";
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(name);
    enterLayout(name, fullPath);
    ssize_t size = 0;
    unsigned char* bytes = files->getFileData(fullPath, "rb", &size);
    if (bytes == nullptr || size <= 0) {
        // free accepts null, so one call covers both a failed read and a buffer without content.
        std::free(bytes);
        kumo::log("studio: cannot read the binary layout %s", name.c_str());
        return nullptr;
    }
    kumo::ui::Widget* widget = nullptr;
    {
        // The inner scope ends the loader, and the use of nodes and text obtained through it,
        // before the buffer it was given is freed.
        KsbLoader loader;
        if (!loader.readBinaryBuffer(bytes, static_cast<size_t>(size))) {
            kumo::log("studio: the binary layout %s is damaged", name.c_str());
        } else {
            const KsbNode* root = loader.getRootNode();
            const rapidjson::Type type = root->getType(&loader);
            const char* version = "";
            for (int i = 0; i < root->getChildNum(); ++i) {
                const KsbNode* child = root->getChild(&loader, i);
                if (std::strcmp(child->getName(&loader), "version") == 0) {
                    version = child->getValue(&loader);
                    break;
                }
            }
            // The root must be an object or an array. Versions up to 249 are refused here, where
            // the JSON path would turn to the 0250 reader.
            if (type != rapidjson::kObjectType && type != rapidjson::kArrayType) {
                kumo::log("studio: the binary layout %s holds no tree", name.c_str());
            } else if (getVersionInteger(version) <= 249) {
                kumo::log("studio: the binary layout %s has no version 0.2.5.0 or later", name.c_str());
            } else if (WidgetPropertiesReader0300* reader = WidgetPropertiesReader0300::create()) {
                widget = reader->createWidgetFromBinary(&loader, root, name.c_str());
                reader->release();
            }
        }
    }
    std::free(bytes);
    return widget;
}

}  // namespace studio
