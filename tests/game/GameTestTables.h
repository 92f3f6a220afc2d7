/*
 * Builds a nested ValueMap in memory with the sections classes, item, dialog and notice, so that
 * rules can be tested without the bundle's tables. Every call returns a new map, which a test may
 * change without affecting another.
 */
#pragma once
// Small game tables with round numbers, so that expected values can be worked out by hand.

#include "kumo/foundation/Value.h"

#include <string>

namespace gametest {

inline kumo::ValueMap tinyTables() {
    using kumo::Value;
    using kumo::ValueMap;
    ValueMap classes;
    // Each yield is six times the one before. Only classes 1 to 3 have one; classes 4 to 12 get
    // 0.0.
    const double yields[] = {1.0, 6.0, 36.0};
    for (int n = 1; n <= 12; ++n) {
        ValueMap entry;
        entry["fecundity"] = Value(n <= 3 ? yields[n - 1] : 0.0);
        entry["name"] = Value("class" + std::to_string(n));
        // The release value is stored as text, not as a number: class 3 gets "300".
        entry["release"] = Value(std::to_string(100 * n));
        classes[std::to_string(n)] = Value(entry);
    }
    // Takes the factor first and the minutes second, so boost 99 is a factor of 1.5 for 30
    // minutes.
    auto boostOf = [](double factor, int minutes) {
        ValueMap entry;
        entry["effect_mag"] = Value(factor);
        entry["effect_time"] = Value(minutes);
        return Value(entry);
    };
    ValueMap boost;
    boost["99"] = boostOf(1.5, 30);
    boost["3"] = boostOf(3.0, 10);
    boost["7"] = boostOf(0.0, 10);  // a broken table: no factor
    ValueMap item;
    item["boost"] = Value(boost);
    ValueMap dialog;
    dialog["movie_gift"] = Value(600);
    ValueMap notice;
    notice["routine_notice_text"] = Value("reminder");
    notice["notice_text"] = Value("raid");
    notice["notice_time"] = Value(100);
    notice["notice_time_sum"] = Value(1000);
    notice["background-raid_count"] = Value(3);
    notice["local_notice_count"] = Value(3);
    ValueMap tables;
    tables["classes"] = Value(classes);
    tables["item"] = Value(item);
    tables["dialog"] = Value(dialog);
    tables["notice"] = Value(notice);
    return tables;
}

}  // namespace gametest
