/*
 * Runs queued commands on one detached thread. QueueCommand appends under QueueLock and sets
 * WakeEvent. Execute wakes, reads how many are pending, runs each command and hands its
 * GUICallback to the GUI thread through the synchronizer. The running command sits in
 * FCurrentCommand while its handler runs, which is what TakeCurrentCommand reaches.
 */
#include "cmdthread.h"

#include <cstdio>
#include <stdexcept>

void TAutoResetEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FSignalled = true;
  }
  // The flag was set under the lock, so a waiter checking its predicate cannot miss it even though
  // the notify comes after the lock is released.
  FCondition.notify_one();
}

void TAutoResetEvent::WaitFor() {
  std::unique_lock<std::mutex> Guard(FLock);
  FCondition.wait(Guard, [this] { return FSignalled; });
  FSignalled = false;
}

TCommandThread::TCommandThread() {
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, StackSize);
  pthread_attr_setdetachstate(&Attributes, PTHREAD_CREATE_DETACHED);
  int Error = pthread_create(&FThread, &Attributes, &TCommandThread::ThreadBody, this);
  pthread_attr_destroy(&Attributes);
  if (Error != 0)
    throw std::runtime_error("cannot start the command thread");
}

void *TCommandThread::ThreadBody(void *Self) {
  static_cast<TCommandThread *>(Self)->Execute();
  return nullptr;
}

void TCommandThread::QueueCommand(std::unique_ptr<TKVXCommand> Command) {
  {
    std::lock_guard<std::mutex> Guard(QueueLock);
    CommandQueue.push_back(std::move(Command));
    ++PendingCount;
  }
  WakeEvent.SetEvent();
}

void TCommandThread::SetSynchronizer(TSynchronizer *Synchronizer) {
  std::lock_guard<std::mutex> Guard(FSynchronizerLock);
  FSynchronizer = Synchronizer;
}

void TCommandThread::Synchronize(const std::function<void()> &Call) {
  TSynchronizer *Target;
  {
    std::lock_guard<std::mutex> Guard(FSynchronizerLock);
    Target = FSynchronizer;
  }
  // The pointer is copied under the lock and called outside it, so a slow GUI call does not block
  // SetSynchronizer.
  if (Target)
    Target->Synchronize(Call);
  else
    Call();
}

void TCommandThread::RunCallback(const TGUICallback &Callback) {
  try {
    Synchronize(Callback);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "kvxtools: reply handler failed: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "kvxtools: reply handler failed\n");
  }
}

void TCommandThread::Execute() {
  for (;;) {
    WakeEvent.WaitFor();
    int32_t Count;
    {
      std::lock_guard<std::mutex> Guard(QueueLock);
      Count = PendingCount;
    }
    // Settings collapse, so one wake may stand for several commands. The count read afresh on each
    // wake takes all of them, and a wake that finds none runs nothing.
    for (int32_t I = 0; I < Count; ++I) {
      {
        std::lock_guard<std::mutex> Guard(QueueLock);
        FCurrentCommand = std::move(CommandQueue.front());
        CommandQueue.pop_front();
        --PendingCount;
      }
      // Execute catches what its own request and reply code throw; the command
      // then goes back with CommandResult false.
      FCurrentCommand->Execute();
      if (FCurrentCommand->GUICallback) {
        // A copy is taken because a handler that takes the command over and frees it would
        // otherwise destroy the callback while it runs.
        TGUICallback Callback = FCurrentCommand->GUICallback;
        RunCallback(Callback);
      }
      // A handler that did not take its command over leaves it to be freed here.
      FCurrentCommand.reset();
    }
  }
}

TCommandThread *const CommandThread = new TCommandThread();
