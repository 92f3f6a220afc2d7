// The game's own layouts, from the bundle the build makes, load whole and cleanly.

#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"
#include "studio/reader/LayoutTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace studio::test {
namespace {

// Loads the game's shipped layouts through GUIReader and expects from each a root widget with
// children and an empty log. SetUp points the resource root at the built bundle; the test then
// lists the .json files in its studio folder, sorts them and loads them one by one by names
// relative to that root.
class BundleLayoutTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        kumo::FileUtils::destroyInstance();
    }
};

TEST_F(BundleLayoutTest, EveryLayoutOfTheGameLoadsWithoutComplaint) {
    // Directory order is unspecified, so the names are sorted to give the same run each time.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KUMO_BUNDLE_DIR) + "/studio")) {
        if (entry.path().extension() == ".json") {
            names.push_back("studio/" + entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    // Without this, an empty folder would pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string log;
        kumo::ui::Widget* root = logged(&log, [&] { return GUIReader::getInstance()->widgetFromJsonFile(name.c_str()); });
        ASSERT_NE(root, nullptr) << log;
        EXPECT_GT(root->getChildrenCount(), 0);
        EXPECT_EQ(log, "");
    }
}

}  // namespace
}  // namespace studio::test
