// The class registry as a program meets it that only ever asks it by name. This program
// is built apart from the studio tests on purpose: it names no widget, reader or component
// class, so the linker keeps those classes only if the registry itself reaches them.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/studio/ObjectFactory.h"
#include "support/GLTestContext.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// One row of the table below. Both fields are plain text, so a row names a class without referring
// to it and gives the linker no reason to keep it.
struct Registered {
    const char* name;
    const char* type;  // what the registry makes for the name
};

// The demangled type of an object, e.g. "kumo::ui::Button".
std::string typeOf(const kumo::Ref& object) {
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. The result is
    // copied into the returned string before the buffer goes.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), &std::free);
    // typeid on a reference to a polymorphic object gives its dynamic type, not Ref. If demangling
    // fails the raw name is returned, so the comparison fails with a readable message instead of
    // reading null.
    return status == 0 && text ? text.get() : typeid(object).name();
}

// Runs once for each row, with a GL context in place before anything is made.
class ObjectFactoryStartupTest : public ::testing::TestWithParam<Registered> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is created without a
    // context.
    void SetUp() override { ASSERT_NE(kumo::test::sharedGLContext(), nullptr); }
    // The test releases nothing itself; clearing the pool lets go of autoreleased objects before
    // the next row.
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Asks for an object by name, as text, and compares the type that comes back. Naming a widget or
// reader class in this body would link it in and defeat the test.
TEST_P(ObjectFactoryStartupTest, TheNameIsThereFromTheStart) {
    kumo::Ref* made = kumo::ObjectFactory::getInstance()->createObject(GetParam().name);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(made, nullptr) << GetParam().name;
    EXPECT_EQ(typeOf(*made), GetParam().type);
}

// The last argument names each test after its row, so the names in the table must be unique and
// made of letters, digits or underscores, as GoogleTest requires. A class added to the registry is
// covered once it has a row here, with its full namespace in the type.
INSTANTIATE_TEST_SUITE_P(
    AllClasses, ObjectFactoryStartupTest,
    ::testing::Values(Registered{"Button", "kumo::ui::Button"}, Registered{"CheckBox", "kumo::ui::CheckBox"},
                      Registered{"ImageView", "kumo::ui::ImageView"}, Registered{"Text", "kumo::ui::Text"},
                      Registered{"TextAtlas", "kumo::ui::TextAtlas"}, Registered{"TextBMFont", "kumo::ui::TextBMFont"},
                      Registered{"LoadingBar", "kumo::ui::LoadingBar"}, Registered{"Slider", "kumo::ui::Slider"},
                      Registered{"TextField", "kumo::ui::TextField"}, Registered{"Layout", "kumo::ui::Layout"},
                      Registered{"ListView", "kumo::ui::ListView"}, Registered{"PageView", "kumo::ui::PageView"},
                      Registered{"ScrollView", "kumo::ui::ScrollView"},
                      Registered{"WidgetReader", "studio::WidgetReader"},
                      Registered{"ButtonReader", "studio::ButtonReader"},
                      Registered{"CheckBoxReader", "studio::CheckBoxReader"},
                      Registered{"SliderReader", "studio::SliderReader"},
                      Registered{"ImageViewReader", "studio::ImageViewReader"},
                      Registered{"LoadingBarReader", "studio::LoadingBarReader"},
                      Registered{"TextAtlasReader", "studio::TextAtlasReader"},
                      Registered{"TextReader", "studio::TextReader"},
                      Registered{"TextBMFontReader", "studio::TextBMFontReader"},
                      Registered{"TextFieldReader", "studio::TextFieldReader"},
                      Registered{"LayoutReader", "studio::LayoutReader"},
                      Registered{"PageViewReader", "studio::PageViewReader"},
                      Registered{"ScrollViewReader", "studio::ScrollViewReader"},
                      Registered{"ListViewReader", "studio::ListViewReader"},
                      Registered{"ComAttribute", "studio::ComAttribute"}, Registered{"ComAudio", "studio::ComAudio"},
                      Registered{"ComController", "studio::ComController"},
                      Registered{"ComRender", "studio::ComRender"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
