// An outside program that makes TrueType labels, plain and outlined, before there is any GL
// context, as a program does that builds its first screen before its window. Once the view
// exists they, and a later label of the same font and size, must draw what the same labels
// made with a context draw: those are made from a copy of the font file, so that they get
// atlases of their own, and drawn in their places in a second frame.
// Usage: label_first <font.ttf>. Prints the ink it found; exits non-zero on any difference.
#include "OffscreenFrame.h"

#include <kumo/kumo.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr float kFontSize = 60.0f;
constexpr const char* kText = "MMMM";

kumo::Label* makeLabel(const std::string& font, bool outlined) {
    kumo::Label* label = kumo::Label::createWithTTF(kText, font, kFontSize);
    if (label == nullptr) {
        return nullptr;
    }
    if (outlined) {
        label->enableOutline(kumo::Color4B(0, 0, 255, 255), 3);
    }
    label->setAnchorPoint(kumo::Vec2::ZERO);
    // Laid out at once, as for placing it: the glyphs go into the atlas now.
    label->getContentSize();
    label->retain();
    return label;
}

// Pixels in rows [firstRow, endRow) of an RGBA frame `width` pixels wide that are not the
// colour of its last pixel, which nothing draws on.
int litIn(const std::vector<unsigned char>& frame, int width, int firstRow, int endRow) {
    const unsigned char* background = &frame[frame.size() - 4];
    int lit = 0;
    for (int row = firstRow; row < endRow; ++row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &frame[(static_cast<std::size_t>(row) * width + x) * 4];
            lit += p[0] != background[0] || p[1] != background[1] || p[2] != background[2] ? 1 : 0;
        }
    }
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kumo;
    if (argc < 2) {
        std::printf("usage: label_first <font.ttf>\n");
        return 2;
    }
    AutoreleasePool pool("label_first");
    const std::string font = argv[1];
    const std::string fontCopy = (std::filesystem::current_path() / "label_first_copy.ttf").string();
    std::error_code copyError;
    std::filesystem::copy_file(font, fontCopy, std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError) {
        std::printf("cannot copy %s: %s\n", font.c_str(), copyError.message().c_str());
        return 1;
    }

    // No window, no context yet.
    Label* plain = makeLabel(font, false);
    Label* outlined = makeLabel(font, true);
    if (plain == nullptr || outlined == nullptr) {
        std::printf("no label of %s\n", font.c_str());
        return 1;
    }

    int width = 0;
    int height = 0;
    Director* director = consumer::openOffscreenView("label_first", &width, &height);
    if (director == nullptr) {
        return 1;
    }
    // Points are pixels, so that both frames put every glyph on the same pixels.
    director->setProjection(Director::Projection::_2D);

    // Made with the context: one shares the early labels' atlas, the others have their own.
    Label* later = makeLabel(font, false);
    Label* plainReference = makeLabel(fontCopy, false);
    Label* outlinedReference = makeLabel(fontCopy, true);
    Label* laterReference = makeLabel(fontCopy, false);
    if (later == nullptr || plainReference == nullptr || outlinedReference == nullptr || laterReference == nullptr) {
        std::printf("no label made with the context\n");
        return 1;
    }

    // One row each: plain, outlined, later; the references take the same rows.
    constexpr int kRow = 200;
    Scene* scene = Scene::create();
    Label* rows[2][3] = {{plain, outlined, later}, {plainReference, outlinedReference, laterReference}};
    for (int set = 0; set < 2; ++set) {
        for (int row = 0; row < 3; ++row) {
            rows[set][row]->setPosition(Vec2(20, static_cast<float>(40 + row * kRow)));
            rows[set][row]->setVisible(set == 0);
            scene->addChild(rows[set][row]);
            rows[set][row]->release();
        }
    }

    // Read between drawing and presenting, from the frame just drawn.
    std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height * 4);
    int framesRead = 0;
    director->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(Director::EVENT_AFTER_DRAW,
                                    [&](EventCustom*) {
                                        if (!scene->isRunning()) {
                                            return;
                                        }
                                        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
                                        ++framesRead;
                                    }),
        1);
    director->runWithScene(scene);
    if (!consumer::drawFrames(director, framesRead, 2)) {
        std::printf("no frame drawn\n");
        return 1;
    }
    const std::vector<unsigned char> early = frame;
    for (int set = 0; set < 2; ++set) {
        for (Label* label : rows[set]) {
            label->setVisible(set == 1);
        }
    }
    if (!consumer::drawFrames(director, framesRead, 2)) {
        std::printf("no reference frame drawn\n");
        return 1;
    }
    const std::vector<unsigned char>& reference = frame;

    bool same = true;
    const char* names[3] = {"plain", "outlined", "later"};
    for (int row = 0; row < 3; ++row) {
        const int first = row * kRow;
        const int end = first + kRow;
        const int earlyInk = litIn(early, width, first, end);
        const int referenceInk = litIn(reference, width, first, end);
        std::printf("label_first: %s label %d lit pixels, made with a context %d\n", names[row], earlyInk,
                    referenceInk);
        same = same && referenceInk > 0 && earlyInk == referenceInk;
    }
    std::filesystem::remove(fontCopy);
    same = same && early == reference;
    std::printf("label_first: frames %s\n", early == reference ? "equal" : "differ");
    return same ? 0 : 1;
}
