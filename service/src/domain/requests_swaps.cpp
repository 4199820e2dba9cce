// Shift swaps: a staff member offers one shift they hold to a named colleague or to anyone;
// the colleague answers; a manager approves, which moves that one occurrence.
//
// Rules chosen: the reassign cutoff binds a swap like any change of staff (approval goes
// through the shift rules); a colleague with an overlapping shift or approved time off on
// its days cannot accept or be approved (a manager may still staff the shift by hand), while
// missing skills, availability and the weekly limit only show as reasons.

#include <map>
#include <set>

#include "domain/eligibility.hpp"
#include "domain/notifications.hpp"
#include "domain/request_rules.hpp"
#include "domain/requests.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::requests::swaps {

namespace rq = store::requests;

// The values a swaps list filter accepts. A swap is open while "pending" or "accepted_by_staff".
const std::vector<std::string> kStatuses = {"pending",  "accepted_by_staff", "declined_by_staff",
                                            "approved", "rejected",          "cancelled"};

namespace {

// The from-statuses that move takes for cancel, approve and reject: the same pair is_open tests.
const std::vector<std::string> kOpen = {"pending", "accepted_by_staff"};

// The audit facts of a swap; target_staff_id is JSON null for an offer to nobody.
nlohmann::json facts(const rq::SwapRow& w) {
    return {{"shift_id", w.shift.shift_id},
            {"requester_staff_id", w.requester_staff_id},
            {"target_staff_id",
             w.target_staff_id ? nlohmann::json(*w.target_staff_id) : nlohmann::json(nullptr)}};
}

bool is_open(const std::string& status) {
    return status == "pending" || status == "accepted_by_staff";
}

// Refuses a colleague who cannot take the shift: with an overlap or approved time off
// always; without a required skill too when `as_pickup` (an offer to nobody is seen like an
// open shift).
Status check_colleague(store::Connection& db, const std::string& org_id,
                       const store::ShiftRow& shift, const store::StaffBrief& person,
                       bool as_pickup) {
    // Already holding the shift is checked first, with its own message.
    if (rules::holds(db, org_id, shift.id, person.id))
        return conflict(person.full_name + " already works this shift");
    eligibility::Batch batch(db, org_id);
    auto e = batch.judge(shift, {person}).front();
    std::string why;
    // Missing skills bar only offers to nobody. Availability and the weekly limit never bar here,
    // so with as_pickup false a person lacking a skill passes.
    for (const auto& r : e.reasons)
        if (r.code == "overlap" || r.code == "time_off" ||
            (as_pickup && r.code == "missing_skills"))
            why += (why.empty() ? "" : "; ") + r.text;
    if (!why.empty()) return conflict(person.full_name + " cannot take this shift: " + why);
    return ok();
}

// A shift a swap can still act on: it exists, is not cancelled and has not started. Unlike submit,
// it doesn't require "published".
Result<store::ShiftRow> live_shift(store::Connection& db, const std::string& org_id,
                                   const std::string& shift_id) {
    auto shift = store::shifts::find(db, org_id, shift_id);
    if (!shift) return not_found("Shift not found");
    if (shift->status == "cancelled") return conflict("This shift was cancelled");
    if (rules::started(*shift)) return conflict("This shift has already started");
    return *shift;
}

}  // namespace

Result<rq::SwapRow> submit(store::Connection& db, const Member& who, const std::string& staff_id,
                           const NewSwap& in) {
    if (auto st = rules::check_text(in.note, "note"); !st) return st.error();
    const auto& org_id = who.org_id;
    // Every read and write below shares this transaction, and early returns leave it uncommitted.
    store::Transaction tx(db, org_id);
    auto shift = store::shifts::find(db, org_id, in.shift_id);
    if (!shift) return not_found("Shift not found");
    auto requester = rules::active_person(db, org_id, staff_id);
    if (!requester) return requester.error();
    const auto& name = requester.value().full_name;
    // The checks run in this order: the shift exists, the requester is active, holds it, it is
    // published, and it has not started.
    if (!rules::holds(db, org_id, shift->id, staff_id))
        return invalid(name + " does not hold this shift");
    if (shift->status != "published") return invalid("Only published shifts can be offered");
    if (rules::started(*shift)) return conflict("This shift has already started");
    std::optional<std::string> target_name;
    // A named target must be someone else, active and not already on the shift. Whether they can
    // take it is judged at accept and approve, not here.
    if (in.target_staff_id) {
        if (*in.target_staff_id == staff_id)
            return invalid("Offer the shift to a colleague, not to " + name);
        auto target = rules::active_person(db, org_id, *in.target_staff_id);
        if (!target) return target.error();
        if (rules::holds(db, org_id, shift->id, *in.target_staff_id))
            return invalid(target.value().full_name + " already works this shift");
        target_name = target.value().full_name;
    }
    // Refuses while the requester has an open offer on this shift, so each shift has one live
    // offer from them.
    if (rq::swaps::open_for(db, org_id, shift->id, staff_id))
        return conflict("This shift is already offered: withdraw that offer first");

    auto id = new_id();
    rq::swaps::insert(db, org_id, id, shift->id, staff_id, in.target_staff_id, in.note, now_iso());
    // Read back so the audit facts and the answer come from the stored row.
    auto row = *rq::swaps::find(db, org_id, id);
    rules::trail(db, org_id, &who, "swap_requested", "swap_requests", id, "", "pending",
                 facts(row));
    auto when = shifts::describe(db, *shift);
    // Managers are told of every offer, but only a named target gets a personal message. Offers to
    // nobody reach colleagues through offers_to.
    notifications::notify_permission(db, org_id, "swaps.manage", "Shift swap requested",
                                     name + " offers the shift of " + when + " to " +
                                         target_name.value_or("any colleague") + ".");
    if (in.target_staff_id)
        notifications::notify_staff(
            db, org_id, *in.target_staff_id, "swap_offer", "Shift offered to you",
            name + " asks you to cover the shift of " + when + ".", shift->id);
    tx.commit();
    return row;
}

Status accept(store::Connection& db, const Member& who, const std::optional<std::string>& answering,
              const std::string& id) {
    const auto& org_id = who.org_id;
    store::Transaction tx(db, org_id);
    auto w = rq::swaps::find(db, org_id, id);
    if (!w) return not_found("Swap request not found");
    // An office user answering an offer to nobody must say for whom.
    if (!answering && !w->target_staff_id)
        return invalid("staff_id is required: this offer names nobody");
    // The answerer is the given person, else the named target: an office user passing nullopt for
    // a named offer answers as that colleague.
    const std::string staff_id = answering.value_or(w->target_staff_id.value_or(""));
    // Anyone other than the named target gets not_found, as if the offer didn't exist.
    if (w->target_staff_id && *w->target_staff_id != staff_id)
        return not_found("Swap request not found");
    // The requester can't accept their own offer, which matters for offers to nobody.
    if (w->requester_staff_id == staff_id) return invalid("This is your own offer");
    // Only "pending" can be accepted; an accepted offer waits for a manager.
    if (w->status != "pending") return conflict("This offer is already " + w->status);
    auto person = rules::active_person(db, org_id, staff_id);
    if (!person) return person.error();
    auto shift = live_shift(db, org_id, w->shift.shift_id);
    if (!shift) return shift.error();
    // An offer to nobody is judged like a pickup, so a missing skill bars it too.
    if (auto st = check_colleague(db, org_id, shift.value(), person.value(), !w->target_staff_id);
        !st)
        return st.error();
    // For an offer to nobody the first acceptance names the colleague; a second finds it
    // taken.
    if (!rq::swaps::answer(db, org_id, id, staff_id, "accepted_by_staff", now_iso()))
        return conflict("A colleague took this offer a moment ago");
    // Reread so the audit facts carry the colleague that answer just set.
    auto after = *rq::swaps::find(db, org_id, id);
    rules::trail(db, org_id, &who, "swap_accepted", "swap_requests", id, "pending",
                 "accepted_by_staff", facts(after));
    auto when = shifts::describe(db, shift.value());
    // The requester and the holders of swaps.manage both hear of the acceptance.
    notifications::notify_staff(db, org_id, w->requester_staff_id, "swap_answered",
                                "Offer accepted",
                                person.value().full_name + " accepted your shift of " + when +
                                    ". A manager will confirm the swap.",
                                w->shift.shift_id);
    notifications::notify_permission(db, org_id, "swaps.manage", "Shift swap ready for approval",
                                     person.value().full_name + " agreed to cover " +
                                         w->requester_name + "'s shift of " + when + ".");
    tx.commit();
    return ok();
}

Status decline(store::Connection& db, const Member& who,
               const std::optional<std::string>& answering, const std::string& id) {
    const auto& org_id = who.org_id;
    store::Transaction tx(db, org_id);
    auto w = rq::swaps::find(db, org_id, id);
    if (!w) return not_found("Swap request not found");
    // The answerer is derived as in accept. The requester, or anyone but a named target, gets
    // not_found.
    const std::string staff_id = answering.value_or(w->target_staff_id.value_or(""));
    if (w->requester_staff_id == staff_id ||
        (w->target_staff_id && *w->target_staff_id != staff_id))
        return not_found("Swap request not found");
    // A colleague can't decline an offer to nobody; it stays open until cancelled, rejected or
    // accepted.
    if (!w->target_staff_id)
        return conflict("This offer names nobody: it stays open for other colleagues");
    if (w->status != "pending") return conflict("This offer is already " + w->status);
    // answer is guarded, so a concurrent answer or withdrawal makes this refuse.
    if (!rq::swaps::answer(db, org_id, id, staff_id, "declined_by_staff", now_iso()))
        return conflict("This offer changed a moment ago. Reload to see it.");
    // The facts come from the row read before the answer, which already named the target.
    rules::trail(db, org_id, &who, "swap_declined", "swap_requests", id, "pending",
                 "declined_by_staff", facts(*w));
    // Only the requester is told; managers aren't.
    notifications::notify_staff(db, org_id, w->requester_staff_id, "swap_answered",
                                "Offer declined",
                                *w->target_name + " cannot cover your shift of " +
                                    rules::shift_text(db, org_id, w->shift.shift_id) + ".",
                                w->shift.shift_id);
    tx.commit();
    return ok();
}

Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id) {
    const auto& org_id = who.org_id;
    store::Transaction tx(db, org_id);
    auto w = rq::swaps::find(db, org_id, id);
    // Only the requester may withdraw, or an office user for them (no staff_id); anyone else gets
    // not_found.
    if (!w || (staff_id && w->requester_staff_id != *staff_id))
        return not_found("Swap request not found");
    if (!is_open(w->status)) return conflict("This swap is already " + w->status);
    // Withdraws from either open status. The audit's before-status is the one actually read.
    if (!rq::swaps::move(db, org_id, id, kOpen, "cancelled", std::nullopt, now_iso()))
        return conflict("This swap changed a moment ago. Reload to see it.");
    rules::trail(db, org_id, &who, "swap_cancelled", "swap_requests", id, w->status, "cancelled",
                 facts(*w));
    // Only a named target is told; managers aren't.
    if (w->target_staff_id)
        notifications::notify_staff(db, org_id, *w->target_staff_id, "swap_decided",
                                    "Offer withdrawn",
                                    w->requester_name + " withdrew the offer of the shift of " +
                                        rules::shift_text(db, org_id, w->shift.shift_id) + ".",
                                    w->shift.shift_id);
    tx.commit();
    return ok();
}

Status approve(store::Connection& db, const Member& who, const std::string& id) {
    const auto& org_id = who.org_id;
    store::Transaction tx(db, org_id);
    auto w = rq::swaps::find(db, org_id, id);
    if (!w) return not_found("Swap request not found");
    // A named offer can be approved while still "pending", before the colleague answers.
    if (!is_open(w->status)) return conflict("This swap is already " + w->status);
    // An offer nobody took has nobody to move the shift to.
    if (!w->target_staff_id)
        return conflict(
            "Nobody has taken this shift yet: approve the swap once a colleague accepts it, or "
            "reject it");
    auto shift = live_shift(db, org_id, w->shift.shift_id);
    if (!shift) return shift.error();
    // The requester must still hold the shift, since it may have been reassigned since the offer.
    if (!rules::holds(db, org_id, shift.value().id, w->requester_staff_id))
        return conflict(w->requester_name + " no longer holds this shift");
    // An unknown or inactive colleague is a conflict here, worded with the name stored on the
    // swap.
    auto colleague = store::shift_people::staff(db, org_id, *w->target_staff_id);
    if (!colleague || !colleague->active)
        return conflict(w->target_name.value_or("The colleague") + " is inactive");
    // With as_pickup false, only an overlap, time off or already holding the shift bars approval.
    if (auto st = check_colleague(db, org_id, shift.value(), *colleague, false); !st)
        return st.error();
    // The status moves first, guarded on the open pair. Then this occurrence is unassigned from
    // the requester and assigned to the colleague in the approver's name. If either step fails,
    // the method returns before commit, so the shift rules can still refuse the swap.
    if (!rq::swaps::move(db, org_id, id, kOpen, "approved", who.id, now_iso()))
        return conflict("This swap was decided a moment ago. Reload to see it.");
    if (auto st = shifts::unassign(db, who, shift.value().id, w->requester_staff_id,
                                   shifts::Scope::this_only);
        !st)
        return st.error();
    if (auto st =
            shifts::assign(db, who, shift.value().id, colleague->id, shifts::Scope::this_only);
        !st)
        return st.error();
    // The audit entry and the messages come only after both staffing changes succeeded.
    rules::trail(db, org_id, &who, "swap_approved", "swap_requests", id, w->status, "approved",
                 facts(*w));
    auto when = shifts::describe(db, shift.value());
    // Both people are told.
    notifications::notify_staff(db, org_id, w->requester_staff_id, "swap_decided", "Swap approved",
                                colleague->full_name + " now covers your shift of " + when + ".",
                                shift.value().id);
    notifications::notify_staff(db, org_id, colleague->id, "swap_decided", "Swap approved",
                                "The shift of " + when + " is now yours.", shift.value().id);
    tx.commit();
    return ok();
}

Status reject(store::Connection& db, const Member& who, const std::string& id) {
    const auto& org_id = who.org_id;
    store::Transaction tx(db, org_id);
    auto w = rq::swaps::find(db, org_id, id);
    if (!w) return not_found("Swap request not found");
    // Rejects from either open status, including an offer to nobody that nobody took.
    if (!is_open(w->status)) return conflict("This swap is already " + w->status);
    if (!rq::swaps::move(db, org_id, id, kOpen, "rejected", who.id, now_iso()))
        return conflict("This swap was decided a moment ago. Reload to see it.");
    rules::trail(db, org_id, &who, "swap_rejected", "swap_requests", id, w->status, "rejected",
                 facts(*w));
    // The shift is described once, for both messages.
    auto when = rules::shift_text(db, org_id, w->shift.shift_id);
    notifications::notify_staff(db, org_id, w->requester_staff_id, "swap_decided", "Swap rejected",
                                "Your offer of the shift of " + when + " was rejected.",
                                w->shift.shift_id);
    // A named target is told too, in a text that uses the requester's name.
    if (w->target_staff_id)
        notifications::notify_staff(
            db, org_id, *w->target_staff_id, "swap_decided", "Swap rejected",
            "The swap of " + w->requester_name + "'s shift of " + when + " was rejected.",
            w->shift.shift_id);
    tx.commit();
    return ok();
}

std::vector<rq::SwapRow> list(store::Connection& db, const std::string& org_id,
                              const rq::ListFilter& filter) {
    // Passes straight to the store; no eligibility flags are added for swaps.
    return rq::swaps::list(db, org_id, filter);
}

std::vector<rq::SwapRow> offers_to(store::Connection& db, const std::string& org_id,
                                   const std::string& staff_id) {
    auto person = store::shift_people::staff(db, org_id, staff_id);
    // An unknown or inactive person gets no offers.
    if (!person || !person->active) return {};
    eligibility::Batch batch(db, org_id);
    std::vector<rq::SwapRow> out;
    // Named offers pass as the store lists them; only offers to nobody are filtered here.
    for (auto& w : rq::swaps::offers_to(db, org_id, staff_id, now_iso())) {
        if (!w.target_staff_id) {
            // An offer to nobody shows to those who could pick the shift up.
            if (rules::holds(db, org_id, w.shift.shift_id, staff_id)) continue;
            auto shift = store::shifts::find(db, org_id, w.shift.shift_id);
            // Then the pickup judgement decides, and a shift gone from the store hides the offer.
            if (!shift || !eligibility::may_pick_up(batch.judge(*shift, {*person}).front()))
                continue;
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Both the held_between bounds and the start check below come from the same `now`.
std::vector<Offerable> offerable(store::Connection& db, const std::string& org_id,
                                 const std::string& staff_id) {
    auto now = zones::now();
    // The person's open offers, keyed by shift id, are attached to the shifts below.
    std::map<std::string, std::string> open;
    rq::ListFilter mine;
    mine.staff_id = staff_id;
    for (const auto& w : rq::swaps::list(db, org_id, mine))
        if (is_open(w.status)) open[w.shift.shift_id] = w.id;
    std::vector<Offerable> out;
    // Four weeks ahead: 24 × 28 = 672 hours.
    for (auto& s : rq::held_between(db, org_id, staff_id, zones::format_instant(now),
                                    zones::format_instant(now + std::chrono::hours{24 * 28}))) {
        // Drops unpublished shifts and those starting at or before now, compared as formatted
        // instant texts.
        if (s.status != "published" || s.start_at <= zones::format_instant(now)) continue;
        Offerable o;
        if (auto it = open.find(s.id); it != open.end()) o.open_offer_id = it->second;
        o.shift = std::move(s);
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace rotaly::requests::swaps
