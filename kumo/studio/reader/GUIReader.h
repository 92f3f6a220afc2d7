#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Value.h"

#include <rapidjson/document.h>

#include <map>
#include <string>

namespace kumo::ui {
class Widget;
}

namespace studio {

/// Loads studio layout files, JSON or binary, into widget trees. Files of version 250 and
/// later (and every binary file) are read by the class-registry rules, older JSON files by
/// the legacy rules. The layout's sprite sheets join the sprite-frame cache first and its
/// timelines go to the timeline store.
///
/// Layouts are outside input: a file that cannot be read or parsed gives no widget and a
/// log line, and every path the layout names (sprite sheets, images, fonts) must stay
/// inside the resource root.
///
/// One instance, created on first use; the application destroys it when it ends.
class GUIReader : public kumo::Ref {
public:
    /// Parses a custom widget's properties; nothing in the program registers one.
    using SEL_ParseEvent = void (kumo::Ref::*)(const std::string&, kumo::Ref*, const rapidjson::Value&);

    static GUIReader* getInstance();
    static void destroyInstance();

    /// The root widget of a JSON layout (autoreleased), or null.
    kumo::ui::Widget* widgetFromJsonFile(const char* fileName);
    /// The root widget of a binary layout (autoreleased), or null.
    kumo::ui::Widget* widgetFromBinaryFile(const char* fileName);

    /// An editor version "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for texts shorter than 7.
    int getVersionInteger(const char* version) const;

    void storeFileDesignSize(const char* fileName, const kumo::Size& size);
    /// The design size stored for the file; zero when none is.
    kumo::Size getFileDesignSize(const char* fileName) const;

    /// The directory of the layout being (or last) loaded, ending with "/"; "" without one.
    const std::string& getFilePath() const { return _filePath; }
    void setFilePath(const std::string& path);

    /// The layout's directory followed by a name the layout gives ("" stays ""); "" with
    /// a log line when the name would leave the resource root.
    std::string resolveLayoutPath(const std::string& name) const;
    /// A name the layout gives relative to the resource root itself (binary sprite
    /// sheets); "" with a log line when it would leave the root.
    std::string resolveRootPath(const std::string& name) const;

    const std::map<std::string, kumo::Ref*>& getParseObjectMap() const { return _mapObject; }
    const std::map<std::string, SEL_ParseEvent>& getParseCallBackMap() const { return _mapParseSelector; }

private:
    GUIReader();
    ~GUIReader() override;

    /// The file path and the directory the resource-root check starts from.
    void enterLayout(const std::string& fileName, const std::string& fullPath);

    std::string _filePath;
    /// The layout's directory relative to the resource root; "" for a layout named by an
    /// absolute path, whose names may then not climb above its own directory.
    std::string _rootRelativeDirectory;
    kumo::ValueMap _fileDesignSizes;
    std::map<std::string, kumo::Ref*> _mapObject;
    std::map<std::string, SEL_ParseEvent> _mapParseSelector;
};

}  // namespace studio
