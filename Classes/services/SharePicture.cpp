/*
 * Draws numbers until one can be used: the remainder 0 to 11 plus 2 gives 2 to 13, so a raw 23
 * becomes 13.
 */
#include "Classes/services/SharePicture.h"

#include "Classes/rules/SaveData.h"

std::string SharePicture::choose(const std::function<std::uint32_t()>& random,
                                 const std::function<int(int)>& classCount) {
    for (;;) {
        const int drawn = static_cast<int>(random() % 12) + 2;
        if (drawn == 13) {
            return kGamePicture;
        }
        if (classCount(drawn) >= 1) {
            return SaveData::numberedKey("share/sharechara_%02d.jpg", drawn);
        }
    }
}
