// Open-shift claims: a staff member asks to take a published shift that nobody holds and
// that a manager opened for pickup. Who may claim is the eligibility judgement's; approval
// assigns through the shift rules.

#include <map>
#include <set>

#include "domain/eligibility.hpp"
#include "domain/notifications.hpp"
#include "domain/request_rules.hpp"
#include "domain/requests.hpp"
#include "domain/shifts.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::requests::claims {

namespace rq = store::requests;

// The values a claims list filter accepts. Every move in this file leaves "pending" for one of the
// others.
const std::vector<std::string> kStatuses = {"pending", "approved", "declined", "cancelled",
                                            "expired"};

namespace {

// How far ahead the staff page lists open shifts to claim.
constexpr int kClaimableDays = 60;

// Open means published, opened for pickup and held by nobody, so a single assignment makes the
// shift unclaimable.
bool is_open(store::Connection& db, const store::ShiftRow& s) {
    return s.status == "published" && s.open_for_pickup &&
           store::assignments::of_shift(db, s.org_id, s.id).empty();
}

// Keeps only the reasons that bar a pickup here, joined with "; ". Availability and the weekly
// limit show as flags on lists instead.
std::string reasons_text(const eligibility::Entry& e) {
    std::string out;
    for (const auto& r : e.reasons)
        if (r.code == "missing_skills" || r.code == "overlap" || r.code == "time_off")
            out += (out.empty() ? "" : "; ") + r.text;
    return out;
}

// The audit facts of a claim; trail adds the status to them.
nlohmann::json facts(const rq::ClaimRow& c) {
    return {{"shift_id", c.shift.shift_id}, {"staff_id", c.staff_id}};
}

// Runs inside the caller's transaction, with the claim read in it. `who` null: the service
// approved it (auto-approval); the assignment is then made in the claimant's name.
Status approve_locked(store::Connection& db, const Member& acting, const Member* who,
                      const rq::ClaimRow& claim) {
    const auto& org_id = acting.org_id;
    // The shift is read again inside the caller's transaction, and submit's checks are repeated,
    // because it may have been cancelled, started or filled since the claim was made.
    auto shift = store::shifts::find(db, org_id, claim.shift.shift_id);
    if (!shift) return not_found("Shift not found");
    if (shift->status == "cancelled") return conflict("This shift was cancelled");
    if (rules::started(*shift)) return conflict("This shift has already started");
    if (!store::assignments::of_shift(db, org_id, shift->id).empty())
        return conflict("This shift has already been filled");
    auto person = rules::active_person(db, org_id, claim.staff_id);
    // The claimant's own lookup error is replaced by a conflict naming them as stored on the
    // claim.
    if (!person) return conflict(claim.staff_name + " is no longer active");
    eligibility::Batch batch(db, org_id);
    // Judging one person answers one entry, hence front().
    auto entry = batch.judge(*shift, {person.value()}).front();
    if (!eligibility::may_pick_up(entry))
        return conflict(claim.staff_name +
                        " can no longer take this shift: " + reasons_text(entry));

    // The shift is described once, before any message, and that text is used by all the messages
    // below.
    auto when = rules::shift_text(db, org_id, shift->id);
    auto at = now_iso();
    // Every other pending claim on the shift is declined, each with its own audit entry and
    // message. The decider is null on auto-approval.
    for (const auto& other : rq::claims::pending_of_shift(db, org_id, shift->id)) {
        if (other.id == claim.id) continue;
        rq::claims::move(db, org_id, other.id, "pending", "declined",
                         who ? std::optional<std::string>(who->id) : std::nullopt, at);
        rules::trail(db, org_id, who, "claim_declined", "open_shift_claims", other.id, "pending",
                     "declined", facts(other));
        notifications::notify_staff(db, org_id, other.staff_id, "claim_decided", "Claim declined",
                                    "The open shift of " + when + " went to a colleague.",
                                    shift->id);
    }
    // move only leaves "pending". A false answer means another transaction decided this claim
    // after it was read.
    if (!rq::claims::move(db, org_id, claim.id, "pending", "approved",
                          who ? std::optional<std::string>(who->id) : std::nullopt, at))
        return conflict("This claim was decided a moment ago. Reload to see it.");
    // Assigns this occurrence only, in acting's name, through the shift rules. Their error is
    // answered unchanged and nothing below runs.
    auto assigned = shifts::assign(db, acting, shift->id, claim.staff_id, shifts::Scope::this_only);
    if (!assigned) return assigned.error();
    rules::trail(db, org_id, who, "claim_approved", "open_shift_claims", claim.id, "pending",
                 "approved", facts(claim));
    notifications::notify_staff(db, org_id, claim.staff_id, "claim_decided", "Claim approved",
                                "The open shift of " + when + " is yours.", shift->id);
    return ok();
}

}  // namespace

Result<rq::ClaimRow> submit(store::Connection& db, const Member& who, const std::string& staff_id,
                            const std::string& shift_id, const std::optional<std::string>& note) {
    // The note is checked before any transaction opens.
    if (auto st = rules::check_text(note, "note"); !st) return st.error();
    const auto& org_id = who.org_id;
    // Every early return below leaves this transaction uncommitted.
    store::Transaction tx(db, org_id);
    auto shift = store::shifts::find(db, org_id, shift_id);
    if (!shift) return not_found("Shift not found");
    auto person = rules::active_person(db, org_id, staff_id);
    if (!person) return person.error();
    const auto& name = person.value().full_name;
    // Checked after the person, so an unknown or inactive person is reported first.
    if (!is_open(db, *shift)) return conflict("This shift is not open for pickup");
    if (rules::started(*shift)) return conflict("This shift has already started");
    // Refuses a second pending claim by the same person on this shift.
    if (rq::claims::pending_exists(db, org_id, shift_id, staff_id))
        return conflict(name + " has already claimed this shift");
    eligibility::Batch batch(db, org_id);
    // The entry is kept, because its weekly-limit flag decides auto-approval below.
    auto entry = batch.judge(*shift, {person.value()}).front();
    if (!eligibility::may_pick_up(entry))
        return conflict(name + " cannot claim this shift: " + reasons_text(entry));

    auto id = new_id();
    rq::claims::insert(db, org_id, id, shift_id, staff_id, note, now_iso());
    // Read back so the audit facts and the answer come from the stored row.
    auto claim = rq::claims::find(db, org_id, id);
    rules::trail(db, org_id, &who, "claim_submitted", "open_shift_claims", id, "", "pending",
                 facts(*claim));
    // Holders of claims.manage are told; the claimant hears only of a decision.
    notifications::notify_permission(
        db, org_id, "claims.manage", "Open shift claimed",
        name + " claimed the open shift of " + rules::shift_text(db, org_id, shift_id) + ".");
    // First come, first served: the first eligible claim wins at once, unless it would take
    // the person past the weekly limit (a manager decides those).
    if (shifts::load_policy(db, org_id).open_shift_auto_approve &&
        !entry.would_exceed_weekly_limit) {
        // A nested transaction inside tx. approve_locked runs with the submitter as acting and no
        // decider, and it is committed only when it succeeds. A failure is not reported, and
        // submit answers the claim as reread.
        store::Transaction automatic(db, org_id);
        if (approve_locked(db, who, nullptr, *claim)) automatic.commit();
    }
    tx.commit();
    // Reread so the answer shows "approved" when auto-approval went through.
    return *rq::claims::find(db, org_id, id);
}

Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto c = rq::claims::find(db, who.org_id, id);
    // Someone else's claim answers not_found, like a missing one. With no staff_id (an office
    // user), any claim of the organisation may be cancelled.
    if (!c || (staff_id && c->staff_id != *staff_id)) return not_found("Claim not found");
    if (c->status != "pending") return conflict("This claim is already " + c->status);
    // The move is guarded on "pending", so it refuses if another decision landed after the read.
    if (!rq::claims::move(db, who.org_id, id, "pending", "cancelled", who.id, now_iso()))
        return conflict("This claim was decided a moment ago. Reload to see it.");
    // Only the audit trail records a cancellation; nobody is notified.
    rules::trail(db, who.org_id, &who, "claim_cancelled", "open_shift_claims", id, "pending",
                 "cancelled", facts(*c));
    tx.commit();
    return ok();
}

Status approve(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto c = rq::claims::find(db, who.org_id, id);
    if (!c) return not_found("Claim not found");
    if (c->status != "pending") return conflict("This claim is already " + c->status);
    // Here `who` is both the acting member and the recorded decider.
    if (auto st = approve_locked(db, who, &who, *c); !st) return st.error();
    tx.commit();
    return ok();
}

Status decline(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto c = rq::claims::find(db, who.org_id, id);
    if (!c) return not_found("Claim not found");
    if (c->status != "pending") return conflict("This claim is already " + c->status);
    // Unlike approval, declining touches neither the shift nor the other claims.
    if (!rq::claims::move(db, who.org_id, id, "pending", "declined", who.id, now_iso()))
        return conflict("This claim was decided a moment ago. Reload to see it.");
    rules::trail(db, who.org_id, &who, "claim_declined", "open_shift_claims", id, "pending",
                 "declined", facts(*c));
    // Only the claimant is told.
    notifications::notify_staff(db, who.org_id, c->staff_id, "claim_decided", "Claim declined",
                                "Your claim on the open shift of " +
                                    rules::shift_text(db, who.org_id, c->shift.shift_id) +
                                    " was declined.",
                                c->shift.shift_id);
    tx.commit();
    return ok();
}

void close_for_shift(store::Connection& db, const std::string& org_id, const std::string& shift_id,
                     const std::string& why) {
    // Uses the caller's transaction and writes no audit entry; the decider is left null.
    auto pending = rq::claims::pending_of_shift(db, org_id, shift_id);
    // With nothing pending, the shift isn't even described.
    if (pending.empty()) return;
    auto when = rules::shift_text(db, org_id, shift_id);
    auto at = now_iso();
    for (const auto& c : pending) {
        // Each claim read above is told, with the same `why`.
        rq::claims::move(db, org_id, c.id, "pending", "cancelled", std::nullopt, at);
        notifications::notify_staff(
            db, org_id, c.staff_id, "claim_closed", "Claim closed",
            "Your claim on the open shift of " + when + " was closed: " + why, shift_id);
    }
}

int expire_started(store::Connection& db) {
    int expired = 0;
    // Gathers claims on started shifts as of now, across all organisations.
    auto due = rq::claims::pending_on_started(db, now_iso());
    std::map<std::string, std::vector<std::string>> by_org;
    // Grouped by organisation because each Transaction is opened for one org_id, so each
    // organisation gets one transaction.
    for (auto& [org_id, id] : due) by_org[org_id].push_back(id);
    for (const auto& [org_id, ids] : by_org) {
        store::Transaction tx(db, org_id);
        for (const auto& id : ids) {
            // Reread inside the transaction, so a claim decided since the scan is skipped and not
            // counted.
            auto c = rq::claims::find(db, org_id, id);
            if (!c || c->status != "pending") continue;
            if (!rq::claims::move(db, org_id, id, "pending", "expired", std::nullopt, now_iso()))
                continue;
            rules::trail(db, org_id, nullptr, "claim_expired", "open_shift_claims", id, "pending",
                         "expired", facts(*c));
            notifications::notify_staff(db, org_id, c->staff_id, "claim_expired", "Claim expired",
                                        "The open shift of " +
                                            rules::shift_text(db, org_id, c->shift.shift_id) +
                                            " started before anyone decided your claim.",
                                        c->shift.shift_id);
            // Only moved claims count: three due with one decided meanwhile gives 2.
            ++expired;
        }
        tx.commit();
    }
    return expired;
}

std::vector<Listed> list(store::Connection& db, const std::string& org_id,
                         const rq::ListFilter& filter) {
    auto rows = rq::claims::list(db, org_id, filter);
    // Judge each shift once, for all of its claimants.
    std::map<std::string, std::vector<store::StaffBrief>> claimants;
    // Claimants are grouped by shift; a StaffBrief here carries only an id and a name.
    for (const auto& r : rows) claimants[r.shift.shift_id].push_back({r.staff_id, r.staff_name});
    std::map<std::pair<std::string, std::string>, eligibility::Entry> judged;
    eligibility::Batch batch(db, org_id);
    for (auto& [shift_id, people] : claimants) {
        auto shift = store::shifts::find(db, org_id, shift_id);
        if (!shift) continue;
        // A person with several claims on one shift, such as a cancelled and a pending one, is
        // judged once.
        std::set<std::string> seen;
        std::vector<store::StaffBrief> once;
        for (const auto& p : people)
            if (seen.insert(p.id).second) once.push_back(p);
        auto entries = batch.judge(*shift, once);
        // Entries are keyed by (shift, person) so each row can look up its own.
        for (auto& e : entries) judged[{shift_id, e.staff_id}] = std::move(e);
    }
    std::vector<Listed> out;
    out.reserve(rows.size());
    for (auto& r : rows) {
        Listed l{std::move(r)};
        // Rows whose shift is gone keep both flags false.
        if (auto it = judged.find({l.row.shift.shift_id, l.row.staff_id}); it != judged.end()) {
            l.outside_availability = it->second.has("outside_availability");
            l.would_exceed_weekly_limit = it->second.would_exceed_weekly_limit;
        }
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<Claimable> claimable_by(store::Connection& db, const std::string& org_id,
                                    const std::string& staff_id) {
    // An unknown or inactive person can claim nothing, so the list is empty.
    auto person = store::shift_people::staff(db, org_id, staff_id);
    if (!person || !person->active) return {};
    auto now = zones::now();
    // The window runs from now to 60 days ahead (1440 hours).
    auto open =
        rq::open_shifts(db, org_id, zones::format_instant(now),
                        zones::format_instant(now + std::chrono::hours{24 * kClaimableDays}));
    std::map<std::string, std::string> mine;
    // The person's pending claims, keyed by shift id, mark the shifts they have already claimed.
    for (const auto& c : rq::claims::list(db, org_id, {std::string("pending"), staff_id}))
        mine[c.shift.shift_id] = c.id;
    eligibility::Batch batch(db, org_id);
    std::vector<Claimable> out;
    for (auto& slot : open) {
        auto shift = store::shifts::find(db, org_id, slot.shift_id);
        if (!shift) continue;
        auto e = batch.judge(*shift, {*person}).front();
        // Shifts the person may not pick up are left out. Availability and the weekly limit only
        // set flags.
        if (!eligibility::may_pick_up(e)) continue;
        Claimable c;
        c.outside_availability = e.has("outside_availability");
        c.would_exceed_weekly_limit = e.would_exceed_weekly_limit;
        if (auto it = mine.find(slot.shift_id); it != mine.end()) c.pending_claim_id = it->second;
        c.shift = std::move(slot);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace rotaly::requests::claims
