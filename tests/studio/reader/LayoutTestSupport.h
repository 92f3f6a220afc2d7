#pragma once
// What the layout reader tests share: the widget fixture's running director and resource
// root, layouts written there as JSON and, through the test writer, as binary files of the
// same tree, and loads that capture the log.

#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/ui/Widget.h"
#include "studio/support/KsbWriter.h"
#include "ui/UITestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace studio::test {

class LayoutTest : public kumo::test::UITest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        kumo::test::UITest::TearDown();
    }

    void writeFile(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(resource(name)).parent_path());
        std::ofstream(resource(name), std::ios::binary) << text;
    }

    void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(resource(name)).parent_path());
        std::ofstream(resource(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /// The layout written under `name` as JSON and loaded.
    kumo::ui::Widget* loadJson(const std::string& name, const std::string& json) {
        writeFile(name, json);
        return GUIReader::getInstance()->widgetFromJsonFile(name.c_str());
    }

    /// The same tree written under `name` in binary form and loaded.
    kumo::ui::Widget* loadBinary(const std::string& name, const std::string& json, bool compress = false) {
        writeBytes(name, writeKsbFromJson(json, compress));
        return GUIReader::getInstance()->widgetFromBinaryFile(name.c_str());
    }

    /// Runs the load with the log captured into `log`.
    template <class Load>
    kumo::ui::Widget* logged(std::string* log, Load load) {
        testing::internal::CaptureStdout();
        kumo::ui::Widget* widget = load();
        *log = testing::internal::GetCapturedStdout();
        return widget;
    }
};

/// A widget node of a layout: class name, options (JSON members without braces) and
/// children (widget nodes joined with commas).
inline std::string node(const std::string& className, const std::string& options, const std::string& children = "") {
    return R"({"classname": ")" + className + R"(", "options": {)" + options + R"(}, "children": [)" + children + "]}";
}

/// A layout of version 1.5.0.0 around a widget tree, with optional more top members.
inline std::string layout(const std::string& tree, const std::string& more = "") {
    return R"({"version": "1.5.0.0", )" + (more.empty() ? "" : more + ", ") + R"("widgetTree": )" + tree + "}";
}

/// An image reference member: {"path", "plistFile", "resourceType"} in the editor's order.
inline std::string image(const std::string& key, const std::string& path, int type = 0) {
    return "\"" + key + R"(": {"path": ")" + path + R"(", "plistFile": "", "resourceType": )" + std::to_string(type) +
           "}";
}

}  // namespace studio::test
