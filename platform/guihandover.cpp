#include "guihandover.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <glib.h>
#include <mutex>

namespace kvx {

namespace {

std::mutex HandlerLock;
std::function<void(std::exception_ptr)> ExceptionHandler;

struct PendingCall {
  const std::function<void()> *Call;
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  std::atomic<bool> FinishedFlag{false};
};

gboolean RunPendingCall(gpointer Data) {
  auto *P = static_cast<PendingCall *>(Data);
  try {
    (*P->Call)();
  } catch (...) {
    GuiHandover::ReportException(std::current_exception());
  }
  std::lock_guard<std::mutex> Guard(P->Lock);
  P->Finished = true;
  P->FinishedFlag.store(true, std::memory_order_release);
  P->Done.notify_one();
  return G_SOURCE_REMOVE;
}

} // namespace

GuiHandover::GuiHandover() : FGuiThread(std::this_thread::get_id()) {}

void GuiHandover::Synchronize(const std::function<void()> &Call) {
  if (std::this_thread::get_id() == FGuiThread) {
    try {
      Call();
    } catch (...) {
      ReportException(std::current_exception());
    }
    return;
  }
  PendingCall P;
  P.Call = &Call;
  g_idle_add_full(G_PRIORITY_DEFAULT, &RunPendingCall, &P, nullptr);
  // Most handlers are short: a brief spin saves a sleep and a wake-up.
  auto SpinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  while (!P.FinishedFlag.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < SpinUntil)
    std::this_thread::yield();
  std::unique_lock<std::mutex> Guard(P.Lock);
  P.Done.wait(Guard, [&P] { return P.Finished; });
}

void GuiHandover::SetExceptionHandler(std::function<void(std::exception_ptr)> Handler) {
  std::lock_guard<std::mutex> Guard(HandlerLock);
  ExceptionHandler = std::move(Handler);
}

void GuiHandover::ReportException(std::exception_ptr Error) {
  std::function<void(std::exception_ptr)> Handler;
  {
    std::lock_guard<std::mutex> Guard(HandlerLock);
    Handler = ExceptionHandler;
  }
  if (Handler) {
    Handler(Error);
    return;
  }
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "kvxtools: %s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "kvxtools: unexpected error\n");
  }
}

} // namespace kvx
