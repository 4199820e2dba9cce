#pragma once
// Runs background jobs (series generation) off the request thread, each on its own
// connection to the database file, so a job never outlives or blocks the request that
// started it. Threads are joined when they finish and at exit.

#include <functional>
#include <string>

namespace rotaly::jobs {

// Starts the job with `job_id` of the database at `db_path` on a worker thread.
void start_series_job(const std::string& db_path, const std::string& job_id);

// Waits until every started job has finished (tests, shutdown).
void wait_for_all();

}  // namespace rotaly::jobs
