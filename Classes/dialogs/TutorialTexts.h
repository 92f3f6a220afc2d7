#pragma once

#include <vector>

/// The texts of each tutorial panel: the "tutorial" key, its size, whether it is a title,
/// its height above the panel's centre and its tag (0: none).
class TutorialTexts {
public:
    struct Line {
        const char* key;
        float size;
        bool title;
        float above;
        int tag;
    };

    /// Empty for a step without texts.
    static std::vector<Line> of(int step);
    /// The key of the single text of steps 1, 3, 4 and 5 ("dialog_text%d").
    static const char* plainKey(int step);
};
