#pragma once
// The service's one place index, loaded once on a background thread so that starting the
// service never waits for it. The address search asks for it and waits a moment at most.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "geo/place_index.hpp"

namespace rotaly::geo {

// Where the build found the place file and iso-codes (CMake cache variables
// ROTALY_PLACES_FILE and ROTALY_ISO_CODES_DIR).
const char* built_in_places_file();
const char* built_in_iso_codes_dir();

class PlaceLookup {
  public:
    enum class State { not_started, loading, ready, unavailable };

    // `places_file` empty: the built-in path; `iso_codes_dir` empty: the built-in one. The
    // outcome of the load is one line on stderr.
    PlaceLookup(std::string places_file, std::string iso_codes_dir);
    ~PlaceLookup();
    PlaceLookup(const PlaceLookup&) = delete;
    PlaceLookup& operator=(const PlaceLookup&) = delete;

    const std::string& places_file() const { return places_file_; }
    // Starts loading on a background thread; later calls do nothing.
    void start();
    // Starts loading if needed and waits up to `patience` for the outcome.
    State wait(std::chrono::milliseconds patience);
    State state() const;
    // The loaded index; only when state() is ready.
    const PlaceIndex& index() const { return *index_; }
    // Why the index is unavailable, for the person searching.
    std::string problem() const;
    std::chrono::milliseconds load_time() const;

  private:
    void load();

    std::string places_file_;
    std::string iso_codes_dir_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::not_started;
    std::string problem_;
    std::chrono::milliseconds load_time_{0};
    std::unique_ptr<PlaceIndex> index_;
    std::thread loader_;
};

}  // namespace rotaly::geo
