/*
 * Holds the organisation's shifts per UTC day in one store shared by the whole process, keyed by
 * scope and organisation and dropped when the organisation's version moves on. starting_in gives
 * priced Facts, counted_in gives headcount rows (and converts days already priced instead of
 * reading them again), and first_worked_start gives a map. Each takes the days it already holds
 * under the mutex and reads the missing runs of consecutive days without the lock. Then it checks
 * the version again under the lock and stores what it read, dropping the least recently used
 * organisations to stay within kMaxRemembered rows. The views hold shared pointers to their days,
 * so their row pointers remain valid even after a day is forgotten.
 */
#include "domain/insight_facts.hpp"

#include <date/date.h>

#include <mutex>
#include <optional>

#include "store/version_store.hpp"

namespace rotaly::insight {

namespace {

using Day = date::sys_days;  // a UTC day
using DayFacts = std::shared_ptr<const std::vector<Fact>>;
using DayCounts = std::shared_ptr<const std::vector<store::insight::Headcount>>;

// Shifts remembered over every organisation and service instance of the process; beyond it
// the least recently read organisations are forgotten first (about 1 KB a shift: a year of
// a 500-person organisation is some 100,000). A counted shift is kept at the same weight: it
// is smaller, so the bound stays on the safe side.
constexpr std::size_t kMaxRemembered = 150000;

// One organisation's remembered state within one scope, valid for a single version.
struct Entry {
    // Starts at -1, so the first at() call with a version of zero or more resets the entry and
    // takes that version.
    std::int64_t version = -1;
    std::map<Day, DayFacts> days;     // every day priced, empty ones too
    std::map<Day, DayCounts> counts;  // every day counted, empty ones too
    std::shared_ptr<const store::insight::Names> names;
    std::shared_ptr<const std::map<std::string, std::string>> first_worked;
    // size counts the rows in both days and counts; used is the tick of the entry's last access,
    // used to find the least recently used entry.
    std::size_t size = 0;
    std::uint64_t used = 0;
};

// Every caller holds mu around at() and keep(); entries_ and the totals are read and written only
// under it.
class Remembered {
  public:
    std::mutex mu;

    // The entry of `key` at `version` (a newer version forgets the older one), or null when
    // the caller's snapshot is older than what is remembered: it then reads without keeping.
    Entry* at(const std::string& key, std::int64_t version) {
        // operator[] creates an entry at version -1 for a key seen for the first time.
        auto& e = entries_[key];
        // A newer version wipes the entry and takes its rows off the total before claiming it.
        if (e.version < version) {
            size_ -= e.size;
            e = Entry{};
            e.version = version;
        }
        if (e.version != version) return nullptr;
        e.used = ++tick_;
        return &e;
    }

    template <class Facts>
    void keep(Entry& e, std::map<Day, Facts> Entry::*days, std::map<Day, Facts>& fresh,
              const std::string& key) {
        // A batch bigger than the whole bound is not kept at all.
        std::size_t n = 0;
        for (const auto& [day, facts] : fresh) n += facts->size();
        if (n > kMaxRemembered) return;
        // Drops the least recently used entries of other keys until the batch fits.
        while (size_ + n > kMaxRemembered) {
            auto oldest = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->first != key &&
                    (oldest == entries_.end() || it->second.used < oldest->second.used))
                    oldest = it;
            // When no other entry is left, this entry's own days and counts are cleared instead;
            // its names and first_worked are kept.
            if (oldest == entries_.end()) {
                size_ -= e.size;
                e.days.clear();
                e.counts.clear();
                e.size = 0;
                break;
            }
            size_ -= oldest->second.size;
            entries_.erase(oldest);
        }
        for (auto& [day, facts] : fresh)
            if ((e.*days).emplace(day, facts).second) {
                e.size += facts->size();
                size_ += facts->size();
            }
    }

  private:
    std::map<std::string, Entry> entries_;  // by scope and organisation
    std::size_t size_ = 0;
    std::uint64_t tick_ = 0;
};

Remembered& remembered() {
    // A static local, shared by every Memory and scope in the process.
    static Remembered r;
    return r;
}

// Reads and prices shifts, loading the rates once for all the runs of one answer.
class Pricing {
  public:
    // Keeps references to db and org_id, so it must not outlive them.
    Pricing(store::Connection& db, const std::string& org_id) : db_(db), org_id_(org_id) {}

    // Every shift starting in [from, to), by start then id.
    std::vector<Fact> read(const std::string& from, const std::string& to) {
        auto f = store::insight::starting_in(db_, org_id_, from, to);
        // The rate book and rate days are loaded at the first read only, so several runs in one
        // call share a single load.
        if (!book_) {
            book_ = costing::load(db_, org_id_);
            days_.emplace(db_, org_id_);
        }
        // The empty segment list used for shifts that have no segments.
        static const std::vector<store::SegmentRow> unsplit;
        std::vector<Fact> out;
        out.reserve(f.shifts.size());
        std::vector<std::string> ids;
        for (auto& w : f.shifts) {
            Fact x;
            x.work = std::move(w);
            const auto& s = x.work.shift;
            if (auto it = f.workers.find(s.id); it != f.workers.end())
                x.people = std::move(it->second);
            if (auto t = zones::parse_instant(s.start_at)) x.start = *t;
            if (auto t = zones::parse_instant(s.end_at)) x.end = *t;
            // Only shifts that are not cancelled and that days_->of finds a day for are priced.
            // Any other shift is kept with priced false and zero money.
            if (s.status != "cancelled")
                if (auto day = days_->of(s)) {
                    // ids is a buffer reused for each shift: it holds the staff ids of the shift's
                    // people.
                    ids.clear();
                    for (const auto& p : x.people) ids.push_back(p.staff_id);
                    auto seg = f.segments.find(s.id);
                    x.portions = costing::price_shift(
                        *book_, s, seg == f.segments.end() ? unsplit : seg->second, ids, *day);
                    x.priced = true;
                    for (const auto& p : x.portions) x.revenue += p.revenue;
                    // Cost is the sum of every pay entry of every portion.
                    for (const auto& p : x.portions)
                        for (const auto& [id, pay] : p.pay) x.cost += pay;
                }
            out.push_back(std::move(x));
        }
        return out;
    }

  private:
    store::Connection& db_;
    const std::string& org_id_;
    std::optional<costing::RateBook> book_;
    std::optional<costing::RateDays> days_;
};

std::string text_of(Day d) {
    // Midnight UTC of the day, in the stored text form.
    return zones::format_instant(zones::Instant{d});
}

// Splits a run's rows (by start) into the days [first, end): a row belongs to the day whose
// bounds hold its start, compared as the query did.
template <class Row, class StartOf>
void split_days(std::vector<Row>& rows, Day first, Day end, StartOf start_of,
                std::map<Day, std::shared_ptr<const std::vector<Row>>>& out) {
    // Rows must be in start order: a single pass hands each day the rows that start before the
    // next midnight.
    auto it = rows.begin();
    for (Day day = first; day < end; day += date::days{1}) {
        auto next = text_of(day + date::days{1});
        std::vector<Row> of_day;
        // The last day takes all the remaining rows, since the query already ended at end.
        while (it != rows.end() && (day + date::days{1} == end || start_of(*it) < next))
            of_day.push_back(std::move(*it++));
        // Every day gets an entry, even an empty one, so days without shifts are held and not read
        // again.
        out.emplace(day, std::make_shared<const std::vector<Row>>(std::move(of_day)));
    }
}

// The counted form of a priced day.
DayCounts counted(const std::vector<Fact>& facts) {
    // Cancelled shifts are dropped; the headcount is the number of people on the shift.
    std::vector<store::insight::Headcount> out;
    out.reserve(facts.size());
    for (const auto& x : facts) {
        const auto& s = x.work.shift;
        if (s.status == "cancelled") continue;
        out.push_back(
            {s.start_at, s.end_at, s.status, s.location_id, s.client_id, std::ssize(x.people)});
    }
    return std::make_shared<const std::vector<store::insight::Headcount>>(std::move(out));
}

}  // namespace

RangeView Memory::starting_in(store::Connection& db, const std::string& org_id,
                              const std::string& from, const std::string& to) {
    RangeView view;
    auto a = zones::parse_instant(from);
    auto b = zones::parse_instant(to);
    // With unreadable or empty bounds, only the names are returned: there are no shifts and
    // nothing is stored.
    if (!a || !b || *b <= *a) {
        view.names =
            std::make_shared<const store::insight::Names>(store::insight::names_of(db, org_id));
        return view;
    }
    const Day first = date::floor<date::days>(*a);
    // `to` is exclusive, so the last day is found from one second before it: a `to` of
    // 2025-03-02T00:00:00Z gives 2025-03-01.
    const Day last = date::floor<date::days>(*b - std::chrono::seconds{1});
    // The version is read before any data, so what is stored is tied to the version seen at the
    // start.
    const auto version = store::org_versions::current(db, org_id);
    // Memories with different scopes keep separate entries for the same organisation.
    const auto key = scope_ + "/" + org_id;
    auto& r = remembered();

    std::map<Day, DayFacts> known;
    bool keep = false;
    {
        std::lock_guard lock(r.mu);
        // keep stays false when the caller's version is older than the one held; days are then
        // read but not stored.
        if (auto* e = r.at(key, version)) {
            keep = true;
            view.names = e->names;
            for (auto it = e->days.lower_bound(first); it != e->days.end() && it->first <= last;
                 ++it)
                known.emplace(it->first, it->second);
        }
    }

    // The days not remembered, a run of consecutive days per read.
    std::map<Day, DayFacts> fresh;
    Pricing pricing(db, org_id);
    // Missing days are read one run of consecutive days at a time, [d, end), without holding the
    // lock.
    for (Day d = first; d <= last;) {
        if (known.count(d)) {
            d += date::days{1};
            continue;
        }
        Day end = d;
        while (end <= last && !known.count(end)) end += date::days{1};
        auto facts = pricing.read(text_of(d), text_of(end));
        split_days(
            facts, d, end,
            [](const Fact& x) -> const std::string& { return x.work.shift.start_at; }, fresh);
        d = end;
    }
    if (!view.names)
        view.names =
            std::make_shared<const store::insight::Names>(store::insight::names_of(db, org_id));
    if (keep) {
        std::lock_guard lock(r.mu);
        // The entry is looked up again under the lock; if a newer version has been stored in the
        // meantime, at() returns null and nothing is kept.
        if (auto* e = r.at(key, version)) {
            if (!e->names) e->names = view.names;
            r.keep(*e, &Entry::days, fresh, key);
        }
    }

    for (Day d = first; d <= last; d += date::days{1}) {
        auto it = known.find(d);
        // Any day not already known was filled in by split_days, so at() finds it.
        const auto& facts = it != known.end() ? it->second : fresh.at(d);
        // held keeps each day alive for as long as the view's pointers into it are in use.
        view.held.push_back(facts);
        // Only the range's first and last days hold shifts outside it.
        bool whole = text_of(d) >= from && text_of(d + date::days{1}) <= to;
        for (const auto& x : *facts)
            if (whole || (x.work.shift.start_at >= from && x.work.shift.start_at < to))
                view.shifts.push_back(&x);
    }
    return view;
}

// Works like starting_in but gives headcount rows, stored under counts.
CountView Memory::counted_in(store::Connection& db, const std::string& org_id,
                             const std::string& from, const std::string& to) {
    CountView view;
    auto a = zones::parse_instant(from);
    auto b = zones::parse_instant(to);
    if (!a || !b || *b <= *a) {
        view.names =
            std::make_shared<const store::insight::Names>(store::insight::names_of(db, org_id));
        return view;
    }
    const Day first = date::floor<date::days>(*a);
    const Day last = date::floor<date::days>(*b - std::chrono::seconds{1});
    const auto version = store::org_versions::current(db, org_id);
    const auto key = scope_ + "/" + org_id;
    auto& r = remembered();

    // Days counted before, and days priced before (counted from what was priced).
    std::map<Day, DayCounts> known;
    std::map<Day, DayFacts> priced;
    bool keep = false;
    {
        std::lock_guard lock(r.mu);
        if (auto* e = r.at(key, version)) {
            keep = true;
            view.names = e->names;
            for (auto it = e->counts.lower_bound(first); it != e->counts.end() && it->first <= last;
                 ++it)
                known.emplace(it->first, it->second);
            // A priced day is used only when the same day has not been counted yet.
            for (auto it = e->days.lower_bound(first); it != e->days.end() && it->first <= last;
                 ++it)
                if (!known.count(it->first)) priced.emplace(it->first, it->second);
        }
    }

    // The days neither counted nor priced, a run of consecutive days per read.
    std::map<Day, DayCounts> fresh;
    for (Day d = first; d <= last;) {
        if (known.count(d)) {
            d += date::days{1};
            continue;
        }
        // A day already priced is converted into counts without a store read, and the result is
        // stored as counts too.
        if (auto p = priced.find(d); p != priced.end()) {
            fresh.emplace(d, counted(*p->second));
            d += date::days{1};
            continue;
        }
        Day end = d;
        while (end <= last && !known.count(end) && !priced.count(end)) end += date::days{1};
        auto rows = store::insight::headcounts_starting_in(db, org_id, text_of(d), text_of(end));
        split_days(
            rows, d, end,
            [](const store::insight::Headcount& x) -> const std::string& { return x.start_at; },
            fresh);
        d = end;
    }
    if (!view.names)
        view.names =
            std::make_shared<const store::insight::Names>(store::insight::names_of(db, org_id));
    if (keep) {
        std::lock_guard lock(r.mu);
        if (auto* e = r.at(key, version)) {
            if (!e->names) e->names = view.names;
            r.keep(*e, &Entry::counts, fresh, key);
        }
    }

    for (Day d = first; d <= last; d += date::days{1}) {
        auto it = known.find(d);
        const auto& rows = it != known.end() ? it->second : fresh.at(d);
        view.held.push_back(rows);
        // Only the range's first and last days hold shifts outside it.
        bool whole = text_of(d) >= from && text_of(d + date::days{1}) <= to;
        for (const auto& x : *rows)
            if (whole || (x.start_at >= from && x.start_at < to)) view.shifts.push_back(&x);
    }
    return view;
}

// The map is read without the lock and stored only if the version still matches, yet it is
// returned either way.
std::shared_ptr<const std::map<std::string, std::string>> Memory::first_worked_start(
    store::Connection& db, const std::string& org_id) {
    const auto version = store::org_versions::current(db, org_id);
    const auto key = scope_ + "/" + org_id;
    auto& r = remembered();
    {
        std::lock_guard lock(r.mu);
        // A stored map is returned only when the entry's version equals the current one.
        if (auto* e = r.at(key, version); e && e->first_worked) return e->first_worked;
    }
    auto read = std::make_shared<const std::map<std::string, std::string>>(
        store::insight::first_worked_start(db, org_id));
    std::lock_guard lock(r.mu);
    if (auto* e = r.at(key, version)) e->first_worked = read;
    return read;
}

}  // namespace rotaly::insight
