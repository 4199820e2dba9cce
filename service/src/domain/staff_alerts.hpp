#pragma once
// The five time-based staff alerts, found once a minute. An alert goes to each assigned,
// active person with an e-mail on a published or in-progress shift: an entry in their own
// notification list and a mail with the alert's label as subject (mail stands in for the
// phone's push). Once per person, shift, alert and moment (the start or end the alert is
// about), held by a unique key, so a moved shift is told again and nothing repeats across
// ticks, instances or restarts. An alert whose sense has passed is dropped, never sent late:
// "starting soon" only before the start, "not clocked in" and "missed shift" only before the
// end, "ending soon" only before the end, "missed clock-out" only while still clocked in and
// within 12 hours of its moment. An offset of 0 fires at the moment itself (the first tick
// within a minute of it).

#include <chrono>

#include "domain/mail.hpp"
#include "store/db.hpp"
#include "util/time.hpp"

namespace rotaly::staff_alerts {

// How long after its trigger a missed clock-out is still worth sending.
constexpr std::chrono::hours kClockoutSense{12};
// Alerts, events and deliveries older than this are forgotten.
constexpr std::chrono::hours kKeep{24 * 30};

// Sends every alert due at `now` in every organisation; answers how many were sent.
int send_due(store::Connection& db, MailLog& mail, Instant now);
// Forgets alerts sent, shift events and settled deliveries older than kKeep.
void prune(store::Connection& db, Instant now);

}  // namespace rotaly::staff_alerts
