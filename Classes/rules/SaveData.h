#pragma once

#include <cstdint>
#include <string>

/// The game's saved state lives in the engine's key-value store; these helpers read and
/// write its special forms: the counters kept as decimal texts (they outgrow 32 bits), the
/// times kept as 64-bit integers, the per-class keys, and the first-run defaults.
class SaveData {
public:
    static constexpr int kClassCount = 12;

    /// Whole seconds since the epoch, from the program's clock.
    static std::int64_t now();

    /// The largest count a counter holds: the 64-bit limit its integer reads saturate at.
    static constexpr double kCountLimit = 9223372036854775807.0;
    /// A count as counters hold it: not-a-number and anything below 0 give 0, anything
    /// above the limit (infinity too) the limit.
    static double clampCount(double value);

    /// A decimal-text counter read with atof (keeps the fraction) or atoll (the integer
    /// part); an absent key reads as 0. Both are held within 0 and the 64-bit limit, so a
    /// damaged save ("nan", "inf", "-5", "1e308") reads as a count the game can go on with.
    static double readDecimal(const char* key);
    static long long readDecimalInteger(const char* key);
    /// The counter in the fixed form, six decimals ("1234.050000"), held like a read.
    static void writeDecimal(const char* key, double value);
    /// The counter in the integer form ("1234"); below 0 it is written as 0.
    static void writeDecimalInteger(const char* key, long long value);
    /// The fixed form's text of a value.
    static std::string fixedText(double value);

    /// A time or a number of seconds; 64-bit whatever was stored before (an older 32-bit
    /// value reads unchanged).
    static std::int64_t readTime(const char* key, std::int64_t defaultValue = 0);
    static void writeTime(const char* key, std::int64_t seconds);
    /// Sums and differences of stored times, held at the 64-bit limits: a damaged time
    /// gives a far time, never an overflow.
    static std::int64_t timeSum(std::int64_t a, std::int64_t b);
    static std::int64_t timeDifference(std::int64_t a, std::int64_t b);

    /// One more than a stored int counter, held at the int's limit instead of wrapping.
    static int nextCount(int value) { return value < 2147483647 ? value + 1 : value; }

    /// A key with the class (or raid, still, boost) number in it: "class%02d_count" with 1
    /// gives "class01_count".
    static std::string numberedKey(const char* pattern, int number);

    /// At every launch, before the first scene: the game's keys marked in use in the store
    /// (see SaveKeys), "play_bgm_id" 0, the sound handles of the
    /// earlier run forgotten, "game_start_time" once, and, while the tutorial is not
    /// finished, a fresh run.
    static void writeFirstLaunchData();
};
