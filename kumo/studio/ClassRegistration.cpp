/*
 * Fills an object factory with name-to-creator pairs, so that objects can be made from a class
 * name. One table lists readers, widgets and components; readers and components bring their own
 * createInstance, while widgets go through a small template that adapts their create. A loop then
 * turns each row into a type record and hands it to the factory that the caller passed in.
 */
#include "kumo/studio/ClassRegistration.h"

#include "kumo/studio/ObjectFactory.h"
#include "kumo/studio/components/ComAttribute.h"
#include "kumo/studio/components/ComAudio.h"
#include "kumo/studio/components/ComController.h"
#include "kumo/studio/components/ComRender.h"
#include "kumo/studio/reader/ButtonReader.h"
#include "kumo/studio/reader/CheckBoxReader.h"
#include "kumo/studio/reader/ImageViewReader.h"
#include "kumo/studio/reader/LayoutReader.h"
#include "kumo/studio/reader/ListViewReader.h"
#include "kumo/studio/reader/LoadingBarReader.h"
#include "kumo/studio/reader/PageViewReader.h"
#include "kumo/studio/reader/ScrollViewReader.h"
#include "kumo/studio/reader/SliderReader.h"
#include "kumo/studio/reader/TextAtlasReader.h"
#include "kumo/studio/reader/TextBMFontReader.h"
#include "kumo/studio/reader/TextFieldReader.h"
#include "kumo/studio/reader/TextReader.h"
#include "kumo/studio/reader/WidgetReader.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/PageView.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextBMFont.h"
#include "kumo/ui/TextField.h"

#include <utility>

namespace studio {

namespace {

// Gives the widgets' create functions one common signature. A pointer to a function returning a
// derived pointer does not convert to one returning kumo::Ref*, but the returned object pointer
// does, so the conversion happens inside this call. Widget must derive from kumo::Ref and have a
// create that can be called without arguments.
template <class Widget>
kumo::Ref* createWidgetInstance() {
    return Widget::create();
}

}  // namespace

// Works only through the reference it is given, since the registry is still being made during this
// call. Code added here must not look the registry up by other means.
void registerStudioClasses(kumo::ObjectFactory& factory) {
    // The names are the lookup keys, so their spelling has to match what is asked for exactly.
    // Each widget listed here has a reader row named after it with "Reader" appended, such as
    // "Button" and "ButtonReader"; "WidgetReader" is the base reader and has no widget row. A new
    // widget therefore needs two rows. No name occurs twice, so the order of the rows decides
    // nothing.
    const std::pair<const char*, kumo::ObjectFactory::Instance> classes[] = {
        {"WidgetReader", &WidgetReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"Button", &createWidgetInstance<kumo::ui::Button>},
        {"CheckBox", &createWidgetInstance<kumo::ui::CheckBox>},
        {"ImageView", &createWidgetInstance<kumo::ui::ImageView>},
        {"Text", &createWidgetInstance<kumo::ui::Text>},
        {"TextAtlas", &createWidgetInstance<kumo::ui::TextAtlas>},
        {"TextBMFont", &createWidgetInstance<kumo::ui::TextBMFont>},
        {"LoadingBar", &createWidgetInstance<kumo::ui::LoadingBar>},
        {"Slider", &createWidgetInstance<kumo::ui::Slider>},
        {"TextField", &createWidgetInstance<kumo::ui::TextField>},
        {"Layout", &createWidgetInstance<kumo::ui::Layout>},
        {"ListView", &createWidgetInstance<kumo::ui::ListView>},
        {"PageView", &createWidgetInstance<kumo::ui::PageView>},
        {"ScrollView", &createWidgetInstance<kumo::ui::ScrollView>},
        {"ComAttribute", &ComAttribute::createInstance},
        {"ComAudio", &ComAudio::createInstance},
        {"ComController", &ComController::createInstance},
        {"ComRender", &ComRender::createInstance},
    };
    for (const auto& [name, create] : classes) {
        // A record made field by field: the constructor with a name would ask for the
        // registry that is being made.
        kumo::ObjectFactory::TypeInfo record;
        // The name is a string literal, so it outlives both the table and this call.
        record._class = name;
        record._fun = create;
        // Both fields must be filled in before this call, as it is the step that hands the record
        // to the factory.
        factory.registerType(record);
    }
}

}  // namespace studio
