// The one background thread that runs queued commands, one at a time, on the
// controller connection and hands each finished command back to the GUI thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>

#include "kvxprotocol.h"

// How the command thread reaches the GUI thread: Synchronize runs Call there
// and returns after it ran. The protocol layer knows nothing of the toolkit.
class TSynchronizer {
public:
  virtual ~TSynchronizer() = default;
  virtual void Synchronize(const std::function<void()> &Call) = 0;
};

// A wait returns once per setting; settings made while nobody waits collapse into one.
class TAutoResetEvent {
public:
  void SetEvent();
  void WaitFor();

private:
  std::mutex FLock;
  std::condition_variable FCondition;
  bool FSignalled = false;
};

class TCommandThread {
public:
  static constexpr std::size_t StackSize = 4194304;

  // Starts the thread at once.
  TCommandThread();
  TCommandThread(const TCommandThread &) = delete;
  TCommandThread &operator=(const TCommandThread &) = delete;

  // GUI thread only. The command belongs to the thread until its reply
  // handler takes it over with TakeCurrentCommand.
  void QueueCommand(std::unique_ptr<TKVXCommand> Command);
  void QueueCommand(TKVXCommand *Command) { QueueCommand(std::unique_ptr<TKVXCommand>(Command)); }

  // The command taken last; valid inside its reply or progress handler only.
  TKVXCommand *CurrentCommand() const { return FCurrentCommand.get(); }

  // Inside a reply handler: hands the handler the command it queued. What a
  // handler does not take is freed by the thread once the handler returned.
  template <class T> std::unique_ptr<T> TakeCurrentCommand() {
    T *Typed = dynamic_cast<T *>(FCurrentCommand.get());
    if (!Typed)
      return nullptr;
    FCurrentCommand.release();
    return std::unique_ptr<T>(Typed);
  }

  // Runs Call in the GUI thread and waits for it.
  void Synchronize(const std::function<void()> &Call);
  // Set once by the program (the toolkit's hand-over) or a test. Without one,
  // calls run on the command thread itself.
  void SetSynchronizer(TSynchronizer *Synchronizer);

private:
  static void *ThreadBody(void *Self);
  void Execute();
  void RunCallback(const TGUICallback &Callback);

  std::deque<std::unique_ptr<TKVXCommand>> CommandQueue;
  TAutoResetEvent WakeEvent;
  std::unique_ptr<TKVXCommand> FCurrentCommand;
  std::mutex QueueLock;
  int32_t PendingCount = 0;
  std::mutex FSynchronizerLock;
  TSynchronizer *FSynchronizer = nullptr;
  pthread_t FThread{};
};

// Created when the program starts, before any window; never freed.
extern TCommandThread *const CommandThread;
