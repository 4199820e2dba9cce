#pragma once
// The shifts of a range as the figures, reports and forecasts see them: each with its people,
// priced once through the costing module, and remembered by the service instance per
// organisation and UTC day against the organisation's schedule version (migration 015). Any
// change to what a figure reads (shifts, people, segments, rates, service types, zones, names)
// raises the version, so the next read prices afresh; reads of an unchanged schedule only add
// up what is remembered. Reads happen inside one read snapshot (store::ReadSnapshot), so the
// version and the rows it stands for are the same committed state.
//
// The forecasts count heads and hours only: they read the cheap facts (store::insight::
// Headcount), remembered beside the priced ones and taken from them where a day is already
// priced, so a forecast after a change neither reads people and segments nor prices its weeks
// of history.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/costing.hpp"
#include "domain/timezone_math.hpp"
#include "store/insight_store.hpp"

namespace rotaly::insight {

// One shift (any status) of a range.
struct Fact {
    store::insight::WorkShift work;
    std::vector<store::insight::Worker> people;  // by name
    zones::Instant start{};
    zones::Instant end{};
    // Counted in money: not cancelled and with a rate date. The sums are the portions'
    // amounts added in order, so any grouping of shifts adds up exactly as before.
    bool priced = false;
    std::vector<costing::PricedPortion> portions;
    double revenue = 0;
    double cost = 0;
};

// The shifts starting in a range, by start (then id), and the organisation's names.
struct RangeView {
    std::vector<const Fact*> shifts;
    std::shared_ptr<const store::insight::Names> names;
    std::vector<std::shared_ptr<const std::vector<Fact>>> held;  // keeps `shifts` alive
};

// The shifts but the cancelled ones starting in a range as the forecasts count them, by start
// (then id), and the organisation's names.
struct CountView {
    std::vector<const store::insight::Headcount*> shifts;
    std::shared_ptr<const store::insight::Names> names;
    std::vector<std::shared_ptr<const std::vector<store::insight::Headcount>>> held;
};

class Memory {
  public:
    // `scope` names the service instance (App::instance_id): two databases never share one.
    explicit Memory(std::string scope) : scope_(std::move(scope)) {}

    // Every shift starting in [from, to) (stored instant text), as the database holds it now.
    RangeView starting_in(store::Connection& db, const std::string& org_id, const std::string& from,
                          const std::string& to);
    // Every shift but the cancelled ones starting in [from, to), counted, not priced.
    CountView counted_in(store::Connection& db, const std::string& org_id, const std::string& from,
                         const std::string& to);
    // The first worked (neither draft nor cancelled) shift's start per location ("" for
    // shifts without one), ever.
    std::shared_ptr<const std::map<std::string, std::string>> first_worked_start(
        store::Connection& db, const std::string& org_id);

  private:
    std::string scope_;
};

}  // namespace rotaly::insight
