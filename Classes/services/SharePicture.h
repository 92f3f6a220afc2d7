#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// The picture a share carries: a drawn number 2 to 13; 13 is the game's own picture, a
/// class 2 to 12 its cats' picture once the player has one of them; any other draw is
/// drawn again. 13 is always a possible draw, so the choice ends.
class SharePicture {
public:
    static constexpr const char* kGamePicture = "share/650x317.jpg";

    static std::string choose(const std::function<std::uint32_t()>& random, const std::function<int(int)>& classCount);
};
