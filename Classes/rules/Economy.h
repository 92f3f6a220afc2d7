#pragma once

#include "kumo/foundation/Value.h"

#include <cstdint>
#include <string>

/// The arithmetic of the cats: the per-second rate ("fecundity") from the classes and its
/// multipliers, the status tick that adds a twentieth of it, spending, the reward-video
/// payment, the reset of a run by reincarnation, prices, and the number texts the screens
/// show. Everything reads and writes the saved state; the tables are passed in.
///
/// Counters are real numbers kept as decimal texts. Wherever one becomes a 64-bit integer
/// (a label, a price, a lump added to its integer part) the value saturates at the
/// integer's limits instead of overflowing.
class Economy {
public:
    /// The double value of single-precision 0.1, the step of every 10 % bonus.
    static constexpr double kTenth = 0.10000000149011612;
    static constexpr int kClassCount = 12;
    /// From this many cats a class produces twice as much.
    static constexpr int kDoublingCount = 20;
    /// The highest production level.
    static constexpr int kTopLevel = 8;

    /// The rate factor of a production level (1 to 7; any other level gives 2.0).
    static double levelFactor(int level);
    /// The rate the saved state gives now. Counts, power-ups and reincarnations below 0 are
    /// taken as 0 and the level is held within 1 to 8, so a damaged save cannot turn the rate
    /// negative; the rate is held like a counter.
    static double computeFecundity(const kumo::ValueMap& tables);
    /// Stores the rate the saved state gives (fixed form) and flushes; returns it.
    static double updateFecundity(const kumo::ValueMap& tables);
    /// A new production level enters the rate at once.
    static void setProductionLevel(int level, const kumo::ValueMap& tables);

    /// At launch: the stored rate becomes the one the classes give, when it is not that
    /// already (a damaged save's "nan", "-5" or "1e308" would otherwise go on growing the
    /// counts by nothing or by the limit). Logged and flushed when it changes; true then.
    static bool recomputeStoredRate(const kumo::ValueMap& tables);

    /// One status tick: the current and total counts gain a twentieth of the rate. True
    /// when the current count became the highest ever and was stored as such. Nothing is
    /// written to disk here: see `saveTickGrowth`.
    static bool tick();
    /// What the ticks grew reaches the disk at most once a second: flushes when a second or
    /// more has passed since the last time it did (on the program's steady clock), else
    /// leaves the growth pending. Every other change is flushed at once by its writer, and
    /// the way to the background and the program's end flush whatever is pending, so a
    /// crash loses at most a second of idle growth. True when it flushed.
    static bool saveTickGrowth();
    /// The shortest time between two writes of the ticks' growth.
    static constexpr std::int64_t kTickWriteNanoseconds = 1000000000;

    /// Takes `amount` from the current count; false (nothing changes) when it is short.
    static bool spendCount(long long amount);
    /// Takes `n` defender items; false (nothing changes) when there are fewer.
    static bool spendDefense(int n);

    /// A reward video pays "dialog"/"movie_gift" seconds of the rate into the current and
    /// total counts; returns the amount as the player is told it.
    static long long payMovieGift(const kumo::ValueMap& tables);
    /// The end of the tutorial adds 100 cats to the current and total counts.
    static void addTutorialBonus();

    /// The saved part of a reincarnation: a new run with one cat of class 1, no raid, and
    /// one more permanent 10 % bonus. Flushes.
    static void resetRun();

    /// The price of the next cat of a class whose first costs `release`, with `count` owned:
    /// release × 1.15^count, truncated.
    static long long releasePrice(long long release, int count);

    /// A stored count of cats, power-ups or the like, as 64 bits and at least 0.
    static long long storedAtLeastZero(const char* key);
    /// The cats of class n (1 to 12).
    static long long classCount(int n);

    /// Classes 1 to 12 with at least one cat.
    static int countReleasedClasses();
    /// Whether the item boost of any class runs.
    static bool isItemBoosting();
    /// A class with at least one cat, each such class as likely; 0 when no class has one.
    static int drawOwnedClass();

    /// A real number as a 64-bit integer: truncated, and held at the integer's limits
    /// (not-a-number gives 0).
    static long long toCount(double value);
    static long long addSaturating(long long a, long long b);

    /// "999U", "1,000 U", "12,345 " (an empty unit keeps the space).
    static std::string formatNumber(long long n, const std::string& unit);
    /// One decimal, rounded: "12.3U", "1,234.6 U", and 1234.96 gives "1,235.0 U".
    static std::string formatDecimal(double x, const std::string& unit);
    /// Japanese myriad units with one to four leading digits: "9999U", "1万U", "1億U".
    static std::string formatMyriad(long long n, const std::string& unit);
};
