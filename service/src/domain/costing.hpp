#pragma once
// Pricing of work from the pay and billing rates, in one place: the shift export, the
// previews of rate changes and the dashboards all price a shift the same way, to the cent.
//
// A shift is priced portion by portion (its segments, or the whole shift when it is not
// split), on the rates in force on its start date in its own zone. Revenue is each portion's
// hours times the billing rate of its service type (the client's own rate before the default);
// pay is, for each assigned person, the hours times their rate for the work (rates::pay_rate_for).
// Every amount is rounded to the cent before it is added up.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/rates.hpp"
#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "store/shift_store.hpp"

namespace rotaly::costing {

// Every rate of one organisation, read once.
struct RateBook {
    std::map<std::string, std::vector<rates::PayRate>> pay;  // by staff id
    std::vector<rates::BillingRate> billing;
    std::map<std::string, std::vector<std::string>> required_skills;  // by service type id
};
RateBook load(store::Connection& db, const std::string& org_id);

struct Portion {
    std::optional<std::string> service_type_id;
    zones::Instant start;
    zones::Instant end;
    double hours() const;
};
// The shift's segments, or the whole shift as one portion.
std::vector<Portion> portions_of(const store::ShiftRow& shift,
                                 const std::vector<store::SegmentRow>& segments);

std::optional<double> pay_rate(const RateBook& book, const std::string& staff_id,
                               const Portion& portion, date::year_month_day day);
std::optional<double> bill_rate(const RateBook& book, const Portion& portion,
                                const std::optional<std::string>& client_id,
                                date::year_month_day day);
// rate × hours, rounded to the cent (halves away from zero).
double amount(double rate, double hours);

// One priced portion of a shift: its revenue and the pay of each assigned person, every
// amount already rounded to the cent, so any grouping of them adds up to the same totals.
struct PricedPortion {
    std::optional<std::string> service_type_id;
    double hours = 0;
    double revenue = 0;
    std::vector<std::pair<std::string, double>> pay;  // staff id, amount
};
// Prices a shift portion by portion on the rates in force on `day` (its start's date in its
// own zone). Status is not looked at: callers leave out what they do not count.
std::vector<PricedPortion> price_shift(const RateBook& book, const store::ShiftRow& shift,
                                       const std::vector<store::SegmentRow>& segments,
                                       const std::vector<std::string>& staff_ids,
                                       date::year_month_day day);

// The date whose rates price a shift: its start's date in the shift's zone (its location's,
// else the organisation's). Zones are looked up once per location.
class RateDays {
  public:
    RateDays(store::Connection& db, std::string org_id) : db_(db), org_id_(std::move(org_id)) {}
    std::optional<date::year_month_day> of(const store::ShiftRow& shift);

  private:
    store::Connection& db_;
    std::string org_id_;
    std::map<std::string, const date::time_zone*> zones_;
};

struct Totals {
    double pay = 0;
    double revenue = 0;
};
// Non-cancelled shifts starting in [from, to), priced and added up.
Totals over_range(store::Connection& db, const RateBook& book, const std::string& org_id,
                  zones::Instant from, zones::Instant to);
// The same shifts priced with each book, read once: the effect of a rate change is the
// totals with the book after it minus those with the book before.
std::vector<Totals> over_range(store::Connection& db, const std::vector<const RateBook*>& books,
                               const std::string& org_id, zones::Instant from, zones::Instant to);

// Dollars to the cent for answers: 12.3 → 12.30 as a number rounded to two places.
double cents(double dollars);

}  // namespace rotaly::costing
