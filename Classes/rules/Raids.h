#pragma once

#include <cstdint>
#include <string>

/// The saved side of raids: a raid starts 240 s after the previous one ended and is lost
/// unless it is repelled within 60 s. The scenes run the timers; these operations keep the
/// records and the schedule in the saved state, and flush.
///
/// While no raid runs, "raid_schedule" + "raid_schedule_time" is when the next one starts;
/// while one runs, it is when that raid started, so that a screen entered during a raid
/// carries on with the same raid and the same 60 s.
class Raids {
public:
    static constexpr int kInterval = 240;
    static constexpr int kDuration = 60;

    /// The outcomes kept under "beat_off_pattern_%02d".
    static constexpr int kLost = 1;
    static constexpr int kRepelledAway = 2;
    static constexpr int kRepelled = 3;

    /// A new raid: "raid_now", the next raid number with its date and time, and its start.
    /// Returns the raid's number.
    static int begin();
    /// The running raid was not repelled: outcome 1, the next raid in 240 s, no badge on
    /// the home tab. Returns the raid's number.
    static int lose();
    /// Seconds until the next raid, which the schedule then counts from now: at most the
    /// 240 s interval; below 0 when the start is already past.
    static double armNext();
    /// Seconds left of the running raid's 60 (0 to 60).
    static double remainingOfRunning();
    /// The next raid comes 240 s from now.
    static void scheduleAfterReturn();

    /// The local date and time as "MM/DD hh:mm".
    static std::string dateTimeText();
};
