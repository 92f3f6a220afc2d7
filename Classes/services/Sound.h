#pragma once

#include <string>

/// The game's sounds by number: "sounds.plist" maps each number to a file. Music 1 (the
/// tab screens), 2 (the boss), 3 (the story); effects 20 to 32, 31 the looping raid alarm.
/// The store keeps the music playing ("play_bgm_id"), the looping effect ("play_loop_se_id")
/// and, under each effect's number, the handle of its last start.
///
/// An unknown number is logged and plays nothing. Handles are only ever used in the run
/// that got them: `clearSoundHandles` forgets those of an earlier run at launch, and
/// `stopSe` stops only an effect this run started.
class Sound {
public:
    static constexpr const char* kTableFile = "sounds.plist";
    static constexpr int kEffectNumbers[] = {20, 21, 22, 23, 25, 26, 27, 28, 29, 31, 32};
    static constexpr int kMusicNumbers[] = {1, 2, 3};

    /// The full path of a sound file; logs "play:%s".
    static std::string resolveSoundPath(const char* file);
    /// The file of a number, or "" (logged) when "sounds.plist" has none.
    static std::string fileOf(int id);

    static void playBgm(int id, bool loop);
    static void stopBgm();
    static void playSe(int id);
    static void playSeLoop(int id, bool loop);
    static void stopSe(int id);
    static void stopAllSe();

    /// At launch: the effect handles and the looping effect of an earlier run mean
    /// nothing now.
    static void clearSoundHandles();
};
