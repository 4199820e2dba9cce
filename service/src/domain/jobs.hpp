#pragma once
// Runs background work (series generation, agent runs) off the request thread, each on its
// own connection to the database, so it never outlives or blocks the request that started
// it. Threads are joined when they finish and at exit.

#include <functional>
#include <string>

#include "store/db.hpp"

namespace rotaly::jobs {

// Runs `work` on a worker thread with a connection of its own to the pool's database. An
// exception ends only that work: it is written to the log with `label`.
void start(const store::Pool& pool, const std::string& label,
           std::function<void(store::Connection&)> work);

// Starts the job with `job_id` on a worker thread for the service instance `owner`, with a
// connection of its own to the pool's database.
void start_series_job(const store::Pool& pool, const std::string& owner, const std::string& job_id);

// Waits until all started work has finished (tests, shutdown).
void wait_for_all();

}  // namespace rotaly::jobs
