#pragma once
// Runs background jobs (series generation) off the request thread, each on its own
// connection to the database, so a job never outlives or blocks the request that started it.
// Threads are joined when they finish and at exit.

#include <string>

#include "store/db.hpp"

namespace rotaly::jobs {

// Starts the job with `job_id` on a worker thread for the service instance `owner`, with a
// connection of its own to the pool's database.
void start_series_job(const store::Pool& pool, const std::string& owner, const std::string& job_id);

// Waits until every started job has finished (tests, shutdown).
void wait_for_all();

}  // namespace rotaly::jobs
