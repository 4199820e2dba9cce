/*
 * Runs background work on threads of its own, each opening its own store connection from a pool's
 * address and options, so no connection is shared with the caller. A single static Runner keeps
 * every thread in a list. A worker marks itself done under the mutex once its work returns or
 * throws, and the next start joins and drops finished workers. wait_for_all, also run when the
 * static Runner is destroyed, joins what was started before it was called.
 */
#include "domain/jobs.hpp"

#include <functional>
#include <iostream>
#include <list>
#include <mutex>
#include <thread>

#include "domain/series.hpp"
#include "store/db.hpp"

namespace rotaly::jobs {

namespace {

// A list node's address stays fixed while other workers are added or erased, and the thread relies
// on that to set done.
struct Worker {
    std::thread thread;
    bool done = false;
};

class Runner {
  public:
    ~Runner() { wait_for_all(); }

    void start(const std::string& address, const store::ConnectionOptions& options,
               const std::string& label, std::function<void(store::Connection&)> work) {
        std::lock_guard lock(mutex_);
        reap();
        auto& w = workers_.emplace_back();
        // The lambda holds &w, which stays valid because std::list never relocates its elements,
        // and splice in wait_for_all relinks nodes without moving them.
        w.thread = std::thread([this, &w, address, options, label, work = std::move(work)] {
            try {
                auto db = store::open_connection(address, options);
                work(*db);
            } catch (const std::exception& e) {
                std::cerr << label << " stopped: " << e.what() << "\n";
            }
            // done is written under the same mutex that reap reads it with. Only workers with done
            // set are joined, so reap never waits on running work.
            std::lock_guard done_lock(mutex_);
            w.done = true;
        });
    }

    void wait_for_all() {
        std::list<Worker> all;
        {
            std::lock_guard lock(mutex_);
            // The list is taken out under the lock and joined without it, because finishing
            // threads need the mutex to set done. Threads started after the splice are not joined
            // by this call.
            all.splice(all.end(), workers_);
        }
        for (auto& w : all)
            if (w.thread.joinable()) w.thread.join();
    }

  private:
    // Joins the threads that have finished. Called with the mutex held.
    void reap() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Worker> workers_;
};

Runner& runner() {
    static Runner r;
    return r;
}

}  // namespace

void start(const store::Pool& pool, const std::string& label,
           std::function<void(store::Connection&)> work) {
    runner().start(pool.address(), pool.options(), label, std::move(work));
}

void start_series_job(const store::Pool& pool, const std::string& owner,
                      const std::string& job_id) {
    // The minute task takes over jobs whose lease has run out.
    start(pool, "series job " + job_id,
          [owner, job_id](store::Connection& db) { series::run_job(db, job_id, owner); });
}

void wait_for_all() {
    runner().wait_for_all();
}

}  // namespace rotaly::jobs
