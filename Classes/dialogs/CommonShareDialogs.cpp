// The share and review requests of the class screen.
#include "Classes/dialogs/DialogArmature.h"
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/Common.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/SharePicture.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/studio/armature/Armature.h"

using namespace dialog_tags;

namespace {

constexpr const char* kSparkle = "KiraAnimation";
constexpr const char* kSparkleExport = "studio/animation/KiraAnimation/KiraAnimation.ArmatureJson";

/// A store page on the store's own host.
constexpr const char* kStorePage = "https://itunes.apple.com/jp/app/id%d";

}  // namespace

// Called after the dialog is presented. The sparkle is centred on the panel as its child, so it
// moves and goes with it; without a panel or an armature the dialog simply has none.
void Common::addSparkle() {
    if (!holds(dialogImage)) {
        return;
    }
    if (studio::Armature* sparkle = DialogArmature::create(kSparkle, "", kSparkleExport)) {
        const kumo::Size size = dialogImage->getContentSize();
        sparkle->setPosition(size.width / 2, size.height / 2);
        dialogImage->addChild(sparkle);
    }
}

// The first half of each button dialog: the caller fills dialogImage afterwards and finishes with
// presentButtonDialog. A non-null root does not promise a panel, as dialogImage is null when the
// layout lacks imgDialog, so callers have to check it.
kumo::ui::Widget* Common::openButtonDialog(const std::string& file, bool closes) {
    kumo::ui::Widget* root = DialogWidgets::load(file);
    if (root == nullptr) {
        return nullptr;
    }
    // Reached after a successful load only, so a layout that fails leaves the current dialog in
    // place.
    replaceDialogRoot(root);
    alignTopLeft(root);
    dialogImage = DialogWidgets::find(root, "imgDialog");
    if (!closes) {
        return root;
    }
    dialogCloseButton = DialogWidgets::find<kumo::ui::Button>(dialogImage, "btnClose");
    kumo::ui::Button* close = dialogCloseButton;
    DialogWidgets::onTap(close, [this, close] {
        Sound::playSe(kCloseSound);
        // Disabled first, so a second tap while the dialog closes does not repeat the sound and
        // the closing.
        close->setEnabled(false);
        hideDialog();
    });
    return root;
}

// Works on the dialogRoot member and takes no argument, so it may be called only after
// openButtonDialog has returned a root.
void Common::presentButtonDialog() {
    addChild(dialogRoot, kZOrder, kRoot);
    showDialog();
}

void Common::createShareDialog() {
    kumo::ui::Widget* root = openButtonDialog("studio/DialogShare.json", true);
    if (root == nullptr) {
        return;
    }
    if (auto* card = DialogWidgets::find(dialogImage, "imgShare")) {
        const std::string text = GameTables::formatted(settings, {"dialog", "share"}, {3LL, 1.5});
        card->addChild(DialogLabel::apply(createLabel(text, DialogLabel::kFont, 21),
                                          {card->getContentSize().width - 120, kumo::TextHAlignment::LEFT,
                                           DialogLabel::kBodyColour, {0.0f, 1.0f}, {55, 200}, false}));
    }
    const std::string message =
        GameTables::formatted(settings, {"share", "base_ios"}, {GameTables::text(settings, {"share", "boost"})});
    // Chosen once per opening, so the three services offer the same picture.
    const std::string picture = SharePicture::choose(GameRandom::next, [this](int n) { return getClassCount(n); });
    const std::pair<const char*, int> services[] = {{"btnLine", kShareLine}, {"btnTwitter", kShareTwitter}, {"btnFacebook", kShareFacebook}};
    for (const auto& [name, service] : services) {
        // The strings are copied because the handler runs long after this method has returned.
        // "service = service" makes a plain variable of the structured binding, which C++17 does
        // not let a lambda capture directly.
        DialogWidgets::onTap(DialogWidgets::find(dialogImage, name), [this, message, picture, service = service] {
            Sound::playSe(kCloseSound);
            // Raised before the call, so it is already set while the service is being opened.
            sharePending = true;
            shareToService(message.c_str(), service, picture.c_str());
        });
    }
    presentButtonDialog();
    addSparkle();

    // Drawn before the conditions are looked at, so a random number is used up even when no
    // advertisement may be shown.
    const std::uint32_t drawn = GameRandom::next();
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    if (!store->getBoolForKey("ad_delete", false) && store->getBoolForKey("tutorial_end", false)) {
        int frequency = AdConfig::getFrequency("3", 2);
        if (frequency == 0) {
            frequency = 20;
        }
        // The threshold is a percentage. With a frequency of 20 and 5 released classes it is 25,
        // so draws of 0 to 24 show the advertisement; after a reincarnation it is 32 whatever the
        // classes. The parentheses are needed, as + binds tighter than ?:.
        const int threshold = frequency + (store->getIntegerForKey("reincarnation", 0) >= 1 ? 12 : countReleasedClasses());
        // The remainder is unsigned; widening it to a signed type keeps a negative threshold from
        // being compared as a huge number.
        if (static_cast<long long>(drawn % 100) < threshold) {
            showInterstitial(2);
        }
    }
}

void Common::createReviewDialog() {
    kumo::ui::Widget* root = openButtonDialog("studio/DialogReview.json", true);
    if (root == nullptr) {
        return;
    }
    if (auto* card = DialogWidgets::find(dialogImage, "imgLabel")) {
        const std::string text = GameTables::formatted(settings, {"dialog", "review"}, {3LL, 2LL});
        card->addChild(DialogLabel::apply(createLabel(text, DialogLabel::kFont, 24),
                                          {card->getContentSize().width - 120, kumo::TextHAlignment::LEFT,
                                           DialogLabel::kBodyColour, {0.0f, 1.0f}, {100, 370}, false}));
    }
    // numberedKey serves as a formatter here, putting the application's id into the address. The
    // page is built once and copied into the handler.
    const std::string page = SaveData::numberedKey(kStorePage, GameTables::integer(settings, {"app", "APPLE_ID"}));
    // The tap opens the page and leaves the dialog up; it is closed through btnClose.
    DialogWidgets::onTap(DialogWidgets::find(dialogImage, "btnReview"), [page] {
        Sound::playSe(kCloseSound);
        openURLString(page.c_str());
    });
    presentButtonDialog();
    addSparkle();
}
