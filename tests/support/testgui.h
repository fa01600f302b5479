// A stand-in GUI thread for protocol tests that need no display: calls handed
// over from the command thread run here, one at a time, while the caller waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "protocol/cmdthread.h"

namespace test {

class TestGuiThread : public TSynchronizer {
public:
  TestGuiThread() : FThread([this] { Loop(); }) {}
  ~TestGuiThread() override {
    Post([this] { FStop = true; });
    FThread.join();
  }

  void Synchronize(const std::function<void()> &Call) override {
    std::mutex DoneLock;
    std::condition_variable Done;
    bool Finished = false;
    Post([&] {
      Call();
      std::lock_guard<std::mutex> G(DoneLock);
      Finished = true;
      Done.notify_one();
    });
    std::unique_lock<std::mutex> G(DoneLock);
    Done.wait(G, [&] { return Finished; });
  }

  // Runs Call in this thread and waits for it (a test acting as the GUI).
  void Run(const std::function<void()> &Call) { Synchronize(Call); }

  bool InGuiThread() const { return std::this_thread::get_id() == FThread.get_id(); }

private:
  void Post(std::function<void()> Call) {
    // Notified under the lock: the poster must be done with FWake before the
    // call can run and the test tear this object down.
    std::lock_guard<std::mutex> G(FLock);
    FCalls.push_back(std::move(Call));
    FWake.notify_one();
  }
  void Loop() {
    while (!FStop) {
      std::function<void()> Call;
      {
        std::unique_lock<std::mutex> G(FLock);
        FWake.wait(G, [this] { return !FCalls.empty(); });
        Call = std::move(FCalls.front());
        FCalls.pop_front();
      }
      Call();
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FCalls;
  bool FStop = false;
  std::thread FThread;
};

} // namespace test
