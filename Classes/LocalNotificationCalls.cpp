/*
 * Answers requests to schedule or cancel a local notification by writing them to the log.
 */
#include "Classes/LocalNotices.h"

#include "kumo/foundation/Log.h"

void scheduleLocalNotification(const std::string& text, int seconds, int id) {
    kumo::log("local notification %d in %d s: %s", id, seconds, text.c_str());
}

void cancelLocalNotification(int id) { kumo::log("local notification %d cancelled", id); }
