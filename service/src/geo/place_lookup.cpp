/*
 * Owns one PlaceIndex loaded on a background thread and tells callers how far the load has got.
 * start moves not_started to loading once and launches load; wait does the same, then blocks on
 * changed_ up to a limit. load reads the file and builds the index without holding mutex_, then
 * publishes the index, problem, time and state together under it and wakes every waiter.
 */
#include "geo/place_lookup.hpp"

#include <fstream>
#include <iostream>
#include <iterator>

#ifndef ROTALY_PLACES_FILE
// With no path built in, a load finds no file and ends unavailable.
#define ROTALY_PLACES_FILE ""
#endif
#ifndef ROTALY_ISO_CODES_DIR
#define ROTALY_ISO_CODES_DIR "/usr/share/iso-codes/json"
#endif

namespace rotaly::geo {

const char* built_in_places_file() {
    return ROTALY_PLACES_FILE;
}
const char* built_in_iso_codes_dir() {
    return ROTALY_ISO_CODES_DIR;
}

// An empty argument takes the built-in value.
PlaceLookup::PlaceLookup(std::string places_file, std::string iso_codes_dir)
    : places_file_(places_file.empty() ? std::string(built_in_places_file())
                                       : std::move(places_file)),
      iso_codes_dir_(iso_codes_dir.empty() ? std::string(built_in_iso_codes_dir())
                                           : std::move(iso_codes_dir)) {}

// Joining waits for a load still in progress, so load never outlives the object it writes to.
PlaceLookup::~PlaceLookup() {
    if (loader_.joinable()) loader_.join();
}

void PlaceLookup::start() {
    std::lock_guard lock(mutex_);
    // The check and the change share one lock, so two callers cannot both start a thread.
    if (state_ != State::not_started) return;
    state_ = State::loading;
    loader_ = std::thread([this] { load(); });
}

PlaceLookup::State PlaceLookup::wait(std::chrono::milliseconds patience) {
    start();
    std::unique_lock lock(mutex_);
    // Answers loading when patience runs out first, else ready or unavailable.
    changed_.wait_for(lock, patience, [&] { return state_ != State::loading; });
    return state_;
}

PlaceLookup::State PlaceLookup::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string PlaceLookup::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::chrono::milliseconds PlaceLookup::load_time() const {
    std::lock_guard lock(mutex_);
    return load_time_;
}

void PlaceLookup::load() {
    const auto began = std::chrono::steady_clock::now();
    std::unique_ptr<PlaceIndex> index;
    std::string problem;
    std::ifstream in(places_file_, std::ios::binary);
    // An empty path and a file that cannot be opened both report the index as not installed.
    if (places_file_.empty() || !in) {
        problem = "Address lookup is unavailable: the place index is not installed.";
        std::cerr << "Address lookup: no place file at \"" << places_file_
                  << "\" (scripts/bootstrap.sh installs it; or pass --places FILE)\n";
    } else {
        // The whole file is read into memory; build copies the names it keeps, so bytes may go
        // when load returns.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto built = PlaceIndex::build(bytes, AreaNames::load(iso_codes_dir_));
        if (built) {
            index = std::make_unique<PlaceIndex>(std::move(built.value()));
        } else {
            problem = "Address lookup is unavailable: the place index could not be read.";
            std::cerr << "Address lookup: " << places_file_ << ": " << built.error().message
                      << "\n";
        }
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    if (index)
        std::cerr << "Address lookup: " << index->size() << " places loaded in " << took.count()
                  << " ms\n";
    std::lock_guard lock(mutex_);
    load_time_ = took;
    index_ = std::move(index);
    problem_ = std::move(problem);
    // index_ is set before state_ under the same lock, so a caller that sees ready also sees the
    // index.
    state_ = index_ ? State::ready : State::unavailable;
    changed_.notify_all();
}

}  // namespace rotaly::geo
