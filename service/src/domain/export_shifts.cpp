/*
 * Produces the shift export for one organisation. csv first resolves every requested shift, then
 * loads the location, client and service type names and the costing book once. It then writes a
 * header row and, for each shift in request order, one row per costing portion per person. Times
 * are shown in the shift's zone as a local date and time of day. Pay and bill come from
 * costing::amount with the rate and the portion's hours, and both rates are looked up for the
 * shift's local start date.
 */
#include "domain/export_shifts.hpp"

#include <date/tz.h>

#include <cstdio>
#include <map>

#include "domain/costing.hpp"
#include "domain/export_csv.hpp"
#include "domain/shifts.hpp"
#include "store/export_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::export_shifts {

namespace {

// Two decimals through printf rounding, e.g. 7.5 gives "7.50".
std::string money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// An absent id, or one missing from the map, gives an empty cell rather than an error.
std::string lookup(const std::map<std::string, std::string>& names,
                   const std::optional<std::string>& id) {
    if (!id) return "";
    auto it = names.find(*id);
    return it == names.end() ? "" : it->second;
}

// Keeps the first five characters of the local time of day, which are the hours and minutes when
// it is written HH:MM:SS.
std::string clock(const date::time_zone* zone, zones::Instant t) {
    auto local = zones::instant_to_local(zone, t);
    auto day = date::floor<date::days>(local);
    return zones::format_date(date::year_month_day{day}) + " " +
           zones::format_time_of_day(local - day).substr(0, 5);
}

}  // namespace

Result<std::string> csv(store::Connection& db, const Member& who,
                        const std::vector<std::string>& shift_ids) {
    if (shift_ids.empty()) return invalid("shift_ids must name at least one shift");
    std::vector<store::ShiftRow> shifts_to_export;
    // Every shift is looked up before any output is built, so one unknown id fails the whole
    // export with not_found and no partial CSV is returned.
    for (const auto& id : shift_ids) {
        auto s = store::shifts::find(db, who.org_id, id);
        if (!s) return not_found("Shift not found: " + id);
        shifts_to_export.push_back(std::move(*s));
    }
    auto locations = store::export_facts::location_names(db, who.org_id);
    auto clients = store::export_facts::client_names(db, who.org_id);
    auto types = store::export_facts::service_type_names(db, who.org_id);
    auto book = costing::load(db, who.org_id);

    std::string out = csv::row({"Shift ID", "Status", "Time zone", "Shift start", "Shift end",
                                "Location", "Client", "Service type", "Segment start",
                                "Segment end", "Hours", "Staff", "Pay rate", "Pay", "Bill rate",
                                "Bill", "Payroll approved", "Billing approved", "Notes"});
    for (const auto& s : shifts_to_export) {
        auto zone = shifts::zone_for(db, who.org_id, s.location_id);
        auto start = *zones::parse_instant(s.start_at);
        auto end = *zones::parse_instant(s.end_at);
        // The pricing day is the start's local date in the shift's zone, so a shift crossing
        // midnight is priced entirely on the day it starts.
        auto day = zones::local_date_of(zone, start);

        auto portions = costing::portions_of(s, store::segments::of_shift(db, who.org_id, s.id));

        auto people = store::assignments::of_shift(db, who.org_id, s.id);
        // An unstaffed shift gets one placeholder with an empty staff id, so each of its portions
        // still yields a row, with blank staff and no pay.
        if (people.empty()) people.push_back({"", s.id, "", std::nullopt});
        for (const auto& portion : portions) {
            double hours = portion.hours();
            auto bill_rate = costing::bill_rate(book, portion, s.client_id, day);
            for (const auto& person : people) {
                // No pay rate is looked up for the placeholder; an absent rate leaves both Pay
                // rate and Pay blank, and an absent bill rate does the same for Bill rate and
                // Bill.
                auto pay_rate = person.staff_id.empty()
                                    ? std::nullopt
                                    : costing::pay_rate(book, person.staff_id, portion, day);
                out += csv::row({s.id, s.status, zone->name(), clock(zone, start), clock(zone, end),
                                 lookup(locations, s.location_id), lookup(clients, s.client_id),
                                 lookup(types, portion.service_type_id), clock(zone, portion.start),
                                 clock(zone, portion.end), money(hours),
                                 person.staff_name.value_or(""), pay_rate ? money(*pay_rate) : "",
                                 pay_rate ? money(costing::amount(*pay_rate, hours)) : "",
                                 bill_rate ? money(*bill_rate) : "",
                                 bill_rate ? money(costing::amount(*bill_rate, hours)) : "",
                                 s.payroll_approved ? "yes" : "no",
                                 s.billing_approved ? "yes" : "no", s.notes.value_or("")});
            }
        }
    }
    return out;
}

}  // namespace rotaly::export_shifts
