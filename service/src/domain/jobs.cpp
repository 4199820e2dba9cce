#include "domain/jobs.hpp"

#include <iostream>
#include <list>
#include <mutex>
#include <thread>

#include "domain/series.hpp"
#include "store/db.hpp"

namespace rotaly::jobs {

namespace {

struct Worker {
    std::thread thread;
    bool done = false;
};

class Runner {
  public:
    ~Runner() { wait_for_all(); }

    void start(const std::string& address, const store::ConnectionOptions& options,
               const std::string& owner, const std::string& job_id) {
        std::lock_guard lock(mutex_);
        reap();
        auto& w = workers_.emplace_back();
        w.thread = std::thread([this, &w, address, options, owner, job_id] {
            try {
                auto db = store::open_connection(address, options);
                series::run_job(*db, job_id, owner);
            } catch (const std::exception& e) {
                // The minute task takes over jobs whose lease has run out.
                std::cerr << "series job " << job_id << " stopped: " << e.what() << "\n";
            }
            std::lock_guard done_lock(mutex_);
            w.done = true;
        });
    }

    void wait_for_all() {
        std::list<Worker> all;
        {
            std::lock_guard lock(mutex_);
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

void start_series_job(const store::Pool& pool, const std::string& owner,
                      const std::string& job_id) {
    runner().start(pool.address(), pool.options(), owner, job_id);
}

void wait_for_all() {
    runner().wait_for_all();
}

}  // namespace rotaly::jobs
