#pragma once
// Small reads the property readers share: presence tests and colours of JSON options,
// enumerations from the integers a layout stores, the walk over binary options, and the
// resolution of image names.

#include "kumo/foundation/Color3B.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/scene/text/TextAlignment.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/RelativeLayoutParameter.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Widget.h"

#include <rapidjson/document.h>

#include <string>

namespace studio {

/// The member is there and not JSON null.
bool isPresent(const rapidjson::Value& options, const char* key);
/// A colour from three integer members, each held to 0..255; a missing one takes its
/// channel of `fallback`.
kumo::Color3B readColor(const rapidjson::Value& options, const char* red, const char* green, const char* blue,
                        const kumo::Color3B& fallback = kumo::Color3B::WHITE);

/// Enumerations from stored integers; a value outside the enumeration gives the first one.
kumo::ui::Widget::SizeType sizeType(int value);
kumo::ui::Widget::PositionType positionType(int value);
kumo::ui::Widget::TextureResType textureType(int value);
kumo::ui::LinearLayoutParameter::LinearGravity linearGravity(int value);
kumo::ui::RelativeLayoutParameter::RelativeAlign relativeAlign(int value);
kumo::ui::Layout::Type layoutType(int value);
kumo::ui::Layout::BackGroundColorType backGroundColorType(int value);
kumo::ui::ScrollView::Direction scrollDirection(int value);
kumo::ui::ListView::Gravity listGravity(int value);
kumo::ui::LoadingBar::Direction barDirection(int value);
kumo::TextHAlignment textHAlignment(int value);
kumo::TextVAlignment textVAlignment(int value);
/// 0 (a file) or 1 (a sprite frame): the texture types an image reference may name.
inline bool isTextureType(int value) { return value == 0 || value == 1; }

/// The colour keys of JSON options: "opacity" (when present), the colour from "colorR",
/// "colorG" and "colorB" (255 for a missing one; always set), the anchor, "flipX", "flipY".
void applyColorKeys(kumo::ui::Widget* widget, const rapidjson::Value& options);

/// The anchor from "anchorPointX" and "anchorPointY" of JSON options: a missing one keeps
/// the widget's coordinate; neither present leaves the anchor alone.
void applyAnchorPoint(kumo::ui::Widget* widget, const rapidjson::Value& options);

/// The largest font size a layout may ask for, in points: text is drawn into a texture, and
/// a size from a damaged file must not ask for a picture larger than any screen.
constexpr int kMaxFontSize = 1024;
/// A font size held to 0..kMaxFontSize.
int fontSize(float size);

/// The longest side of what a layout has drawn into a texture (a character-map cell, a text
/// area), in points: no texture is larger.
constexpr int kMaxTextureSide = 16384;
/// Such a side held to 0..kMaxTextureSide.
int textureSide(float size);

/// A float option as an int, cut towards zero and held to the int range.
int toInt(float value);

/// The font rule of texts: a font file in the layout's directory when there is one, else
/// the name as written (a system font, or a file from the resource root); "" when the
/// name would leave the resource root.
std::string layoutFontName(const std::string& name);

/// An image name for its texture type: a file is looked up in the layout's directory (and
/// must stay inside the resource root), a sprite frame is its own name, any other type "".
std::string resolveName(const std::string& name, kumo::ui::Widget::TextureResType type);

/// Calls f(child, name, value) for each child of a binary node, in file order.
template <class F>
void forEachOption(const KsbLoader* loader, const KsbNode* node, F&& f) {
    for (int i = 0; i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(loader, i);
        f(child, child->getName(loader), child->getValue(loader));
    }
}

}  // namespace studio
