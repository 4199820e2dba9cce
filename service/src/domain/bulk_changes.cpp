/*
 * Makes a person's bulk schedule changes undoable by journalling them into a change set. Publish
 * and remove first gather the records the rule may touch through reach; approve uses the ids it is
 * given; then journalled opens the transaction, resolves the set with change_sets::member_set,
 * reads the before states, runs the shift rule and journals whatever differs before committing.
 * Publish and remove with no set id skip all of this and call the rule directly. Copy week runs
 * its rule inside its own transaction and journals the shifts it created, each with a null earlier
 * state.
 */
#include "domain/bulk_changes.hpp"

#include "domain/change_sets.hpp"
#include "store/shift_store.hpp"

namespace rotaly::bulk_changes {

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// The shift and, for a wider scope, every occurrence of its series: a superset of what the
// rule may change (the journal keeps only records that did change).
Records reach(store::Connection& db, const std::string& org_id, const std::string& id,
              shifts::Scope scope) {
    // The acted shift is always listed first, whatever the scope.
    Records out{{"shift", id}};
    if (scope == shifts::Scope::this_only) return out;
    auto acted = store::shifts::find(db, org_id, id);
    // A shift that cannot be found, or one outside any series, gives just its own id.
    if (!acted || !acted->series_id) return out;
    for (const auto& s : store::shifts::of_series(db, org_id, *acted->series_id))
        if (s.id != id) out.push_back({"shift", s.id});
    return out;
}

// Runs `change` with the records' states read before it and journalled after it, all in
// one transaction; answers the set's id.
template <typename Change>
Result<std::string> journalled(store::Connection& db, const Member& who,
                               const std::optional<std::string>& client_set, const Records& records,
                               Change&& change) {
    // commit() is reached only on the success path; every early return below leaves before it.
    store::Transaction tx(db, who.org_id);
    auto set = change_sets::member_set(db, who, client_set);
    if (!set) return set.error();
    // Must run before change(): states read afterwards would equal the after states, and nothing
    // would be journalled.
    auto touched = change_sets::before(db, who.org_id, records);
    if (auto st = change(); !st) return st.error();
    // Only records whose state now differs from the one read before get a row, so shifts from
    // reach that the rule left alone add nothing.
    change_sets::journal_member(db, who.org_id, set.value(), touched);
    tx.commit();
    return set.value();
}

}  // namespace

Status publish(store::Connection& db, const Member& who, const std::string& id, shifts::Scope scope,
               const std::optional<std::string>& set_id) {
    // With no set id the rule runs here without any transaction or journal.
    if (!set_id) return shifts::publish(db, who, id, scope);
    auto r = journalled(db, who, set_id, reach(db, who.org_id, id, scope),
                        [&] { return shifts::publish(db, who, id, scope); });
    if (!r) return r.error();
    return ok();
}

Status remove(store::Connection& db, const Member& who, const std::string& id, shifts::Scope scope,
              const std::optional<std::string>& reason, bool delete_permanently,
              const std::optional<std::string>& set_id) {
    if (!set_id) return shifts::remove(db, who, id, scope, reason, delete_permanently);
    // Both refusals come before any transaction is opened or any set is created or joined.
    if (delete_permanently)
        return invalid(
            "A deleted shift cannot be undone: cancel it (mode \"cancel\") or send no "
            "X-Change-Set");
    if (scope != shifts::Scope::this_only)
        return invalid(
            "Only cancelling one occurrence (scope \"this_only\") can be undone: send no "
            "X-Change-Set for a wider scope");
    // With this_only scope, reach gives just the one shift.
    auto r = journalled(db, who, set_id, reach(db, who.org_id, id, scope),
                        [&] { return shifts::remove(db, who, id, scope, reason, false); });
    if (!r) return r.error();
    return ok();
}

Result<std::string> approve(store::Connection& db, const Member& who,
                            const std::vector<std::string>& ids, const std::string& approval_type,
                            bool approved, const std::optional<std::string>& set_id) {
    // A missing set_id makes member_set open a new set, so approve is journalled in every case.
    Records records;
    for (const auto& id : ids) records.push_back({"shift", id});
    return journalled(db, who, set_id, records,
                      [&] { return shifts::approve(db, who, ids, approval_type, approved); });
}

Result<Copied> copy_week(store::Connection& db, const Member& who, const copy_week::Request& r,
                         const std::optional<std::string>& set_id) {
    // The records exist only after run() creates them, so there are no earlier states to read and
    // the generic wrapper is not used.
    store::Transaction tx(db, who.org_id);
    auto set = change_sets::member_set(db, who, set_id);
    if (!set) return set.error();
    auto out = copy_week::run(db, who, r);
    if (!out) return out.error();
    // The copies did not exist before: journalled with no earlier state, so undoing removes them.
    std::vector<change_sets::Touched> touched;
    // A null before is what undo reads as a shift this change created, and it removes such a
    // shift.
    for (const auto& id : out.value().created_ids) touched.push_back({"shift", id, nullptr});
    change_sets::journal_member(db, who.org_id, set.value(), touched);
    tx.commit();
    return Copied{out.value(), set.value()};
}

}  // namespace rotaly::bulk_changes
