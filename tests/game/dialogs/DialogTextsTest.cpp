// Every dialog of the game as a player meets it, read off its node tree: each text's drawn
// box (its letters after wrapping) lies inside the panel, card or button that holds it, no
// two texts of one dialog overlap, a wrapped text breaks only at its spaces or line feeds,
// and a button's label stays clear of the picture at the button's left.
#include "game/HomeTestSupport.h"
#include "game/ScreensTestSupport.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/TextBMFont.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gametest::TestHome;

struct Box {
    float left, bottom, right, top;
    bool empty() const { return right <= left || top <= bottom; }
    bool inside(const Box& outer, float slack) const {
        return left >= outer.left - slack && right <= outer.right + slack && bottom >= outer.bottom - slack &&
               top <= outer.top + slack;
    }
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top << "]";
}

/// A node's own rectangle on screen.
Box screenBox(const kumo::Node* node) {
    const kumo::Size size = node->getContentSize();
    const kumo::Vec2 a = node->convertToWorldSpace(kumo::Vec2(0, 0));
    const kumo::Vec2 b = node->convertToWorldSpace(kumo::Vec2(size.width, size.height));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// Where a label's letters are drawn on screen, after wrapping (empty when it draws none).
Box drawnBox(kumo::Label* label) {
    label->getContentSize();  // lays the text out when it changed
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    const auto& letters = label->getLettersInfo();
    const int count = std::min(label->getLetterCount(), static_cast<int>(letters.size()));
    for (int i = 0; i < count; ++i) {
        const kumo::Label::LetterInfo& letter = letters[static_cast<std::size_t>(i)];
        if (!letter.def.validDefinition || letter.contentSize.width <= 0) {
            continue;
        }
        const kumo::Vec2 a = label->convertToWorldSpace(kumo::Vec2(letter.position.x, letter.position.y - letter.contentSize.height));
        const kumo::Vec2 b = label->convertToWorldSpace(kumo::Vec2(letter.position.x + letter.contentSize.width, letter.position.y));
        box = {std::min({box.left, a.x, b.x}), std::min({box.bottom, a.y, b.y}), std::max({box.right, a.x, b.x}),
               std::max({box.top, a.y, b.y})};
    }
    return box;
}

/// A text of a dialog: its label, the node that holds it (the nearest panel, card, name plate
/// or button above it) and where it draws.
struct Text {
    kumo::Label* label;
    kumo::Node* holder;
    Box box;
};

kumo::Node* holderOf(kumo::Node* node) {
    for (kumo::Node* up = node->getParent(); up != nullptr; up = up->getParent()) {
        if (dynamic_cast<kumo::ui::ImageView*>(up) != nullptr || dynamic_cast<kumo::ui::Button*>(up) != nullptr) {
            return up;
        }
    }
    return nullptr;
}

void collectTexts(kumo::Node* node, std::vector<Text>& out) {
    if (!node->isVisible()) {
        return;
    }
    kumo::Label* label = dynamic_cast<kumo::Label*>(node);
    kumo::Node* owner = node;
    if (auto* layoutText = dynamic_cast<kumo::ui::TextBMFont*>(node)) {
        label = layoutText->getLabelRenderer();
        owner = layoutText;
    }
    if (label != nullptr && !label->getString().empty() && node->getDisplayedOpacity() > 0) {
        kumo::Node* holder = holderOf(owner);
        // A light text of the main font would not read on a cream panel: it stands on the
        // dark picture the panel shows (a still before it is bought).
        const kumo::Color3B colour = label->getColor();
        const bool light = colour.r > 200 && colour.g > 200 && colour.b > 200 &&
                           label->getBMFontFilePath().find("pawdle_70") != std::string::npos;
        if (light && holder != nullptr && holder->getName() == "imgDialog" && holder->getChildByTag(2010) != nullptr) {
            holder = holder->getChildByTag(2010);
        }
        out.push_back({label, holder, drawnBox(label)});
    }
    for (kumo::Node* child : node->getChildren()) {
        collectTexts(child, out);
    }
}

/// The text as the player reads it: its words, split at spaces and line feeds.
std::vector<std::u16string> words(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::u16string word;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\n' || c == u'\u3000') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        out.push_back(word);
    }
    return out;
}

/// Whether the label's wrapping cut no word: its lines hold the words of the text whole.
bool breaksAtSpaces(kumo::Label* label) {
    label->getContentSize();
    std::u16string original;
    kumo::StringUtils::UTF8ToUTF16(label->getString(), original);
    return words(label->getUTF16Text()) == words(original);
}

std::string wrapped(kumo::Label* label) {
    std::string out;
    kumo::StringUtils::UTF16ToUTF8(label->getUTF16Text(), out);
    return out;
}

std::string describe(const Text& text) {
    std::ostringstream out;
    out << "\"" << text.label->getString() << "\" at " << text.box;
    if (text.holder != nullptr) {
        out << " in " << text.holder->getName() << " " << screenBox(text.holder);
    }
    return out.str();
}

/// The dialogs on a screen: children with the dialog tag or the tag of the dialogs that
/// close on a tap.
std::vector<kumo::Node*> dialogsOf(Common* screen) {
    std::vector<kumo::Node*> out;
    for (kumo::Node* child : screen->getChildren()) {
        if (child->getTag() == Common::kDialogTag || child->getTag() == ClassScene::kStillDialogTag) {
            out.push_back(child);
        }
    }
    return out;
}

// How far a letter's cell may reach past its holder: the bitmap font's outline cells carry a
// few units of empty edge.
constexpr float kSlack = 2.0f;

class DialogsAsShown : public gametest::HomeTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        for (const char* sheet : {"studio/classes/class_dialog.plist", "studio/classes/class_icon.plist",
                                  "studio/item/item_dialog.plist", "studio/item/item_icon.plist", "studio/common/dialog.plist",
                                  "studio/common/howto.plist", "studio/common/reward_dialog.plist", "studio/stage/stage.plist",
                                  "studio/stage/shop.plist", "studio/stage/record.plist"}) {
            kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        tables = GameTables::loadBundled();
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);
        // With the banner (ads on) or without (ads removed).
        store()->setBoolForKey("ad_delete", !GetParam());
        store()->setIntegerForKey("banner_height", GetParam() ? 100 : 0);
    }

    std::string text(GameTables::Path path) const { return GameTables::text(tables, path); }
    std::string formatted(GameTables::Path path, const std::vector<TextFormat::Argument>& arguments) const {
        return GameTables::formatted(tables, path, arguments);
    }
    std::string className(int n) const { return text({"classes", std::to_string(n), "name"}); }

    /// Checks every dialog now on the screen, then closes them all.
    void check(Common* screen, const std::string& what) {
        frames(10);  // faded in
        const std::vector<kumo::Node*> dialogs = dialogsOf(screen);
        EXPECT_FALSE(dialogs.empty()) << what << ": no dialog opened";
        for (kumo::Node* dialog : dialogs) {
            checkDialog(dialog, what);
        }
        for (kumo::Node* dialog : dialogs) {
            dialog->removeFromParentAndCleanup(true);
        }
        frames(1);
    }

    void checkDialog(kumo::Node* dialog, const std::string& what) {
        std::vector<Text> texts;
        collectTexts(dialog, texts);
        checkEach(texts, what);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                EXPECT_FALSE(texts[i].box.overlaps(texts[j].box))
                    << what << ": texts overlap: " << describe(texts[i]) << " and " << describe(texts[j]);
            }
        }
    }

    /// Each text inside its holder, wrapped at its spaces, clear of its button's picture.
    static void checkEach(const std::vector<Text>& texts, const std::string& what) {
        for (const Text& t : texts) {
            ASSERT_FALSE(t.box.empty()) << what << ": " << t.label->getString();
            ASSERT_NE(t.holder, nullptr) << what << ": " << describe(t);
            EXPECT_TRUE(t.box.inside(screenBox(t.holder), kSlack)) << what << ": runs out of its holder: " << describe(t);
            EXPECT_TRUE(breaksAtSpaces(t.label))
                << what << ": breaks inside a word: \"" << wrapped(t.label) << "\"";
            if (auto* button = dynamic_cast<kumo::ui::Button*>(t.holder)) {
                // A labelled button carries its picture in a square at its left end.
                const Box face = screenBox(button);
                EXPECT_GE(t.box.left, face.left + (face.top - face.bottom) * 0.85f)
                    << what << ": the label covers the button's picture: " << describe(t);
            }
        }
    }

    /// How far a text's fill stands from the ground drawn under it (0 to 1 in brightness):
    /// the frame is drawn again with the text hidden and the pixels under its letters read.
    float contrast(kumo::Node* text) {
        kumo::Label* label = dynamic_cast<kumo::Label*>(text);
        kumo::Color3B fill = text->getColor();
        if (auto* layoutText = dynamic_cast<kumo::ui::TextBMFont*>(text)) {
            label = layoutText->getLabelRenderer();
        }
        if (label == nullptr) {
            ADD_FAILURE() << "not a text";
            return 0;
        }
        const Box box = drawnBox(label);
        text->setVisible(false);
        frames(1);
        const int x0 = std::max(0, static_cast<int>(box.left));
        const int y0 = std::max(0, static_cast<int>(box.bottom));
        const int w = std::min(kWidth, static_cast<int>(box.right)) - x0;
        const int h = std::min(kHeight, static_cast<int>(box.top)) - y0;
        text->setVisible(true);
        if (w <= 0 || h <= 0) {
            ADD_FAILURE() << "off screen: " << box;
            return 0;
        }
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4));
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        double ground = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            ground += (0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2]) / 255.0;
        }
        ground /= static_cast<double>(w * h);
        const double own = (0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b) / 255.0;
        return static_cast<float>(std::abs(own - ground));
    }

    void setCount(int n, int count) { store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), count); }

    kumo::ValueMap tables;
};

// The message dialog, the class list and power-up dialogs, the milestones, the questions and
// offers of the scene base, opened over the shop.
TEST_P(DialogsAsShown, TheSceneBaseDialogsFit) {
    for (int n = 1; n <= 12; ++n) {
        setCount(n, 1);
    }
    SaveData::writeDecimal("fecundity", 9.9e13);
    store()->setBoolForKey("reincarnation_possible", true);
    auto* shop = enter<ShopScene>(Common::kTabShop);
    ASSERT_NE(shop, nullptr);

    shop->createFelkListDialog();
    check(shop, "class list");
    // Texts that take a class name, with the first and the longest names; the power-up
    // dialog at prices 1, 3 and 5.
    for (int n : {1, 9, 11, 12}) {
        shop->createPowerUpDialog(n);
        check(shop, "power-up " + std::to_string(n));
        shop->createNormalDialog(formatted({"dialog", "use_item"}, {className(n)}), "");
        check(shop, "use_item " + std::to_string(n));
        shop->createTwentyDialog(n);
        check(shop, "twenty " + std::to_string(n));
        shop->createNormalDialog(formatted({"dialog", "not_release"}, {className(n)}), "");
        check(shop, "not_release " + std::to_string(n));
        const std::string item = text({"item", "class", std::to_string(n), "name"});
        shop->createNormalDialog(formatted({"dialog", "get_item"}, {item}), formatted({"dialog", "get_item2"}, {className(n)}));
        check(shop, "get_item " + std::to_string(n));
    }
    shop->createNormalDialog(formatted({"dialog", "get_item"}, {text({"item", "class", "0", "name"})}),
                             text({"dialog", "get_item3"}));
    check(shop, "get_item 0");
    shop->createNotReleaseDialog();
    check(shop, "not released");
    shop->createLastReleaseDialog();
    check(shop, "last release");
    shop->createReincarnationDialog();
    check(shop, "reincarnation");
    shop->createMovieDialog(0);
    check(shop, "movie");
    shop->createNormalDialog(formatted({"dialog", "movie_res"}, {Common::formatNumber(900'000'000'000'000'000LL, text({"common", "unit"}))}), "");
    check(shop, "movie_res");
    for (const char* key : {"not_movie", "ranking", "charges_res_text"}) {
        shop->createNormalDialog(text({"dialog", key}), "");
        check(shop, key);
    }
    shop->createShareDialog();
    check(shop, "share");
    shop->createReviewDialog();
    check(shop, "review");
    for (int item = 1; item <= 12; item += 11) {
        shop->createItemDialog(item);
        check(shop, "item not found " + std::to_string(item));
    }
    for (int item = 1; item <= 12; ++item) {
        store()->setBoolForKey(SaveData::numberedKey("class%02d_item", item).c_str(), true);
        shop->createItemDialog(item);
        check(shop, "item " + std::to_string(item));
    }
}

// The home screen's class dialog at its cheapest and dearest, the tutorial panels and the how-to.
TEST_P(DialogsAsShown, TheHomeDialogsFit) {
    setCount(1, 10);
    setCount(12, 100);
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    home->createClassesDialog(1);
    check(home, "class 1 owned");
    home->createClassesDialog(2);
    check(home, "class 2 not owned");
    home->createClassesDialog(12);
    check(home, "class 12 with 100");
    for (int page = 1; page <= 3; ++page) {
        home->createHelpDialog();
        frames(10);
        kumo::Node* panel = home->getChildByTag(Common::kDialogTag)->getChildByName("imgDialog");
        for (int turn = 1; turn < page; ++turn) {
            tapNode(panel->getChildByName("imgNext")->getChildByName("btnNext"));
        }
        check(home, "how-to page " + std::to_string(page));
    }
    for (int step : {1, 2, 4, 5, 6, 10}) {
        home->createTutorialDialog(step);
        check(home, "tutorial " + std::to_string(step));
    }
    for (int step : {3, 7}) {
        home->createTutorialDialog(step - 1);
        home->tutorialStep = step;
        home->updateTutorialDialog();
        check(home, "tutorial " + std::to_string(step));
    }
    home->tutorialStep = 0;
}

// The class screen's class, production and still dialogs.
TEST_P(DialogsAsShown, TheClassScreenDialogsFit) {
    for (int n = 1; n <= 12; ++n) {
        setCount(n, n == 12 ? 0 : 20);
    }
    store()->setIntegerForKey("fecundity_level", 5);
    store()->setIntegerForKey("tap_count", 0);
    auto* classes = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(classes, nullptr);
    for (int n = 1; n <= 12; ++n) {
        classes->createClassListDialog(n);
        check(classes, "class " + std::to_string(n));
    }
    for (int i = 1; i <= 8; ++i) {
        classes->createProductionDialog(i);
        check(classes, "production " + std::to_string(i));
    }
    store()->setIntegerForKey("fecundity_level", 1);
    for (int i = 2; i <= 4; ++i) {
        classes->createProductionDialog(i);
        check(classes, "production " + std::to_string(i) + " locked");
    }
    for (int n = 1; n <= 6; ++n) {
        classes->createStillDialog(n);
        check(classes, "still offer " + std::to_string(n));
    }
    SaveData::writeDecimal("current_count", 0);
    classes->createStillDialog(6);
    frames(10);
    tapNode(classes->getChildByTag(ClassScene::kStillDialogTag)->getChildByName("imgDialog")->getChildByName("btnYes"));
    check(classes, "still without the cats");
    store()->setBoolForKey("still_release03", true);
    classes->createStillDialog(3);
    check(classes, "still bought");
}

// The record screen's buttons carry a picture and a label side by side.
TEST_P(DialogsAsShown, TheRecordButtonsKeepTheirLabelsBesideTheirPictures) {
    auto* record = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(record, nullptr);
    for (kumo::ui::Button* button : {record->getNewGameButton(), record->getRankingButton(), record->getPrologueButton(),
                                     record->getEndingButton()}) {
        ASSERT_NE(button, nullptr);
        std::vector<Text> texts;
        collectTexts(button, texts);
        EXPECT_EQ(texts.size(), 1u) << button->getName();
        checkEach(texts, button->getName());
    }
}

// Texts on the sky and on the cream panels stand out from their ground: the record screen's
// raid heading, the share boost's remaining time and each how-to caption.
TEST_P(DialogsAsShown, TextsOnLightGroundStandOut) {
    constexpr float kEnough = 0.35f;
    auto* record = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(record, nullptr);
    EXPECT_GE(contrast(record->getSharePanel()->getChildByName("txtRaid")), kEnough);

    store()->setIntegerForKey("is_boost", 99);
    store()->setIntegerForKey("boost_time", 1800);
    auto* classes = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(classes, nullptr);
    kumo::__NotificationCenter::getInstance()->postNotification("updateBoostLabel");
    frames(1);
    EXPECT_GE(contrast(classes->getHeaderPanel()->getChildByTag(ClassScene::kBoostTimeTag)), kEnough);

    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    home->createHelpDialog();
    frames(10);
    kumo::Node* panel = home->getChildByTag(Common::kDialogTag)->getChildByName("imgDialog");
    std::vector<std::string> captions;
    for (int page = 1; page <= 3; ++page) {
        auto* caption = dynamic_cast<kumo::ui::TextBMFont*>(panel->getChildByName(SaveData::numberedKey("img%02d", page))
                                                                ->getChildByName(SaveData::numberedKey("txtHowTo%d", page)));
        ASSERT_NE(caption, nullptr) << page;
        // Each page says its own thing.
        EXPECT_EQ(std::find(captions.begin(), captions.end(), caption->getString()), captions.end()) << page;
        captions.push_back(caption->getString());
        EXPECT_GE(contrast(caption), kEnough) << "how-to page " << page;
        if (page < 3) {
            tapNode(panel->getChildByName("imgNext")->getChildByName("btnNext"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Banner, DialogsAsShown, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithBanner" : "WithoutBanner"; });

}  // namespace
