#pragma once

// Where dialogs sit on the scene's layer and the tags of what they hold.
namespace dialog_tags {
constexpr int kZOrder = 15;
constexpr int kRoot = 2005;
constexpr int kNotReleasedRoot = 25;
constexpr int kPicture = 2010;
constexpr int kMainText = 2011;
constexpr int kBoxBadge = 2014;
constexpr int kText20 = 2020;
constexpr int kText21 = 2021;
constexpr int kText22 = 2022;
constexpr int kFadeOut = 2099;  // the closing fade, so a second close does not start another

constexpr float kFadeTime = 0.1f;
constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
}  // namespace dialog_tags
