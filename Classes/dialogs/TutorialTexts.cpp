/*
 * Supplies the text lines for each tutorial step through two switches on the step number. The
 * steps are not contiguous, and a number outside the cases yields an empty list or a null key.
 */
#include "Classes/dialogs/TutorialTexts.h"

const char* TutorialTexts::plainKey(int step) {
    switch (step) {
    case 1: return "dialog_text1";
    case 2: return "dialog_text2";
    case 3: return "dialog_text3";
    case 4: return "dialog_text4";
    case 5: return "dialog_text5";
    case 6: return "dialog_text6";
    case 7: return "dialog_text7";
    case 10: return "dialog_text10";
    default: return nullptr;
    }
}

std::vector<TutorialTexts::Line> TutorialTexts::of(int step) {
    switch (step) {
    case 1:
    case 3:
    case 4:
    // Only these steps take their key from plainKey; the others name suffixed keys such as
    // dialog_text2_00, with one nonzero tag per line, counted up from 2020.
    case 5: return {{plainKey(step), 28, false, 0, 0}};
    case 2: return {{"dialog_text2_00", 28, false, 50, 2020}, {"dialog_text2_01", 23, false, -130, 2021}};
    case 6: return {{"dialog_text6_00", 33, true, 150, 2020}, {"dialog_text6_01", 28, false, 0, 2021}};
    case 7: return {{"dialog_text7_00", 33, true, 150, 2020}, {"dialog_text7_01", 28, false, 0, 2021}};
    case 10:
        return {{"dialog_text10_00", 33, true, 200, 2020},
                {"dialog_text10_01", 28, false, 130, 2021},
                {"dialog_text10_02", 23, false, -150, 2022}};
    default: return {};
    }
}
