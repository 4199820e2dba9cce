/*
 * Prices shifts from an organisation's pay and billing rates. load reads every rate once into a
 * RateBook, and portions_of splits a shift into its segments or one whole-shift portion.
 * price_shift looks up the bill rate and each person's pay rate per portion and rounds each
 * amount. over_range reads a range's shifts, assignments and segments once and gets each shift's
 * rate day through RateDays, which caches zones per location. It sums the priced portions for
 * every book and rounds the totals at the end.
 */
#include "domain/costing.hpp"

#include <date/tz.h>

#include <cmath>

#include "domain/shifts.hpp"
#include "store/export_store.hpp"
#include "store/recommend_store.hpp"
#include "store/reference_store.hpp"

namespace rotaly::costing {

RateBook load(store::Connection& db, const std::string& org_id) {
    RateBook book;
    // Rows whose effective date does not parse are dropped, so such a rate never applies.
    for (const auto& r : store::recommend_facts::pay_rates(db, org_id))
        if (auto d = zones::parse_date(r.effective_date))
            book.pay[r.staff_id].push_back({r.skill_id, r.rate, *d});
    for (const auto& b : store::export_facts::billing_rates(db, org_id))
        if (auto d = zones::parse_date(b.effective_date))
            book.billing.push_back({b.service_type_id, b.client_id, b.rate, *d});
    for (const auto& t : store::service_types::list(db, org_id))
        book.required_skills[t.id] = t.required_skill_ids;
    return book;
}

double Portion::hours() const {
    // A 7h30 portion gives 27000 seconds / 3600 = 7.5 hours.
    return std::chrono::duration<double>(end - start).count() / 3600.0;
}

std::vector<Portion> portions_of(const store::ShiftRow& shift,
                                 const std::vector<store::SegmentRow>& segments) {
    std::vector<Portion> out;
    for (const auto& g : segments) {
        auto a = zones::parse_instant(g.start_at);
        auto b = zones::parse_instant(g.end_at);
        // Segments with unreadable times are skipped. The whole shift stands in only when no
        // segment is readable.
        if (a && b) out.push_back({g.service_type_id, *a, *b});
    }
    if (out.empty()) {
        auto a = zones::parse_instant(shift.start_at);
        auto b = zones::parse_instant(shift.end_at);
        // When the shift's own times are unreadable too, the result is empty and the shift prices
        // to nothing.
        if (a && b) out.push_back({shift.service_type_id, *a, *b});
    }
    return out;
}

std::optional<double> pay_rate(const RateBook& book, const std::string& staff_id,
                               const Portion& portion, date::year_month_day day) {
    auto person = book.pay.find(staff_id);
    // A person with no pay rates at all has no rate; price_shift then records 0.0 for them.
    if (person == book.pay.end()) return std::nullopt;
    // Portions without a service type, or with a type absent from the book, are looked up with no
    // required skills.
    static const std::vector<std::string> none;
    const std::vector<std::string>* required = &none;
    if (portion.service_type_id) {
        auto it = book.required_skills.find(*portion.service_type_id);
        if (it != book.required_skills.end()) required = &it->second;
    }
    return rates::pay_rate_for(person->second, *required, day);
}

std::optional<double> bill_rate(const RateBook& book, const Portion& portion,
                                const std::optional<std::string>& client_id,
                                date::year_month_day day) {
    if (!portion.service_type_id) return std::nullopt;
    // A shift without a client is looked up with an empty client id.
    return rates::billing_rate_for(book.billing, *portion.service_type_id, client_id.value_or(""),
                                   day);
}

double amount(double rate, double hours) {
    // 23.75 × 7.5 = 178.125; × 100 = 17812.5, rounded away from zero to 17813, then / 100 =
    // 178.13.
    return std::round(rate * hours * 100.0) / 100.0;
}

double cents(double dollars) {
    return std::round(dollars * 100.0) / 100.0;
}

std::vector<PricedPortion> price_shift(const RateBook& book, const store::ShiftRow& shift,
                                       const std::vector<store::SegmentRow>& segments,
                                       const std::vector<std::string>& staff_ids,
                                       date::year_month_day day) {
    std::vector<PricedPortion> out;
    for (const auto& portion : portions_of(shift, segments)) {
        PricedPortion p;
        p.service_type_id = portion.service_type_id;
        p.hours = portion.hours();
        if (auto r = bill_rate(book, portion, shift.client_id, day))
            p.revenue = amount(*r, p.hours);
        for (const auto& staff_id : staff_ids) {
            auto r = pay_rate(book, staff_id, portion, day);
            // Every assigned person gets an entry, 0.0 when they have no rate, so pay lines up
            // with staff_ids.
            p.pay.emplace_back(staff_id, r ? amount(*r, p.hours) : 0.0);
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<date::year_month_day> RateDays::of(const store::ShiftRow& shift) {
    auto start = zones::parse_instant(shift.start_at);
    if (!start) return std::nullopt;
    // Shifts without a location share the "" cache key; zone_for receives the empty optional for
    // them.
    auto key = shift.location_id.value_or("");
    auto it = zones_.find(key);
    if (it == zones_.end())
        it = zones_.emplace(key, shifts::zone_for(db_, org_id_, shift.location_id)).first;
    return zones::local_date_of(it->second, *start);
}

Totals over_range(store::Connection& db, const RateBook& book, const std::string& org_id,
                  zones::Instant from, zones::Instant to) {
    // A single book yields exactly one Totals, which front returns.
    return over_range(db, std::vector<const RateBook*>{&book}, org_id, from, to).front();
}

std::vector<Totals> over_range(store::Connection& db, const std::vector<const RateBook*>& books,
                               const std::string& org_id, zones::Instant from, zones::Instant to) {
    auto from_text = zones::format_instant(from);
    auto to_text = zones::format_instant(to);
    // Assignments and segments are read with the same bounds and grouped by shift id. Shifts with
    // none use the static empty lists below.
    auto shifts = store::shifts::starting_between(db, org_id, from_text, to_text);
    std::map<std::string, std::vector<std::string>> people;
    for (const auto& a : store::assignments::in_range(db, org_id, from_text, to_text))
        people[a.shift_id].push_back(a.staff_id);
    std::map<std::string, std::vector<store::SegmentRow>> segments;
    for (auto& g : store::segments::in_range(db, org_id, from_text, to_text))
        segments[g.shift_id].push_back(std::move(g));
    static const std::vector<std::string> nobody;
    static const std::vector<store::SegmentRow> unsplit;
    RateDays days(db, org_id);

    std::vector<Totals> totals(books.size());
    for (const auto& s : shifts) {
        if (s.status == "cancelled") continue;
        auto day = days.of(s);
        // Shifts whose start cannot be parsed have no rate day and are left out, like cancelled
        // ones.
        if (!day) continue;
        auto staff_it = people.find(s.id);
        const auto& staff = staff_it == people.end() ? nobody : staff_it->second;
        auto seg_it = segments.find(s.id);
        const auto& parts = seg_it == segments.end() ? unsplit : seg_it->second;
        // Each book prices the same shifts with the same day, staff and segments, so differences
        // between totals come only from the rates.
        for (std::size_t i = 0; i < books.size(); ++i)
            for (const auto& p : price_shift(*books[i], s, parts, staff, *day)) {
                totals[i].revenue += p.revenue;
                for (const auto& [id, pay] : p.pay) totals[i].pay += pay;
            }
    }
    for (auto& t : totals) {
        // The summed amounts are already whole cents; rounding again clears floating-point drift
        // from the additions.
        t.pay = cents(t.pay);
        t.revenue = cents(t.revenue);
    }
    return totals;
}

}  // namespace rotaly::costing
