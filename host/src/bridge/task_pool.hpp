// A small fixed pool of worker threads for native commands, so the window never waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/dispatcher.hpp"

namespace rotaly::bridge {

class TaskPool final : public Executor {
  public:
    explicit TaskPool(unsigned threads);
    ~TaskPool() override;  // runs what is queued, then joins
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task) override;

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs tasks at once on the calling thread (tests).
class InlineExecutor final : public Executor {
  public:
    void post(std::function<void()> task) override { task(); }
};

}  // namespace rotaly::bridge
