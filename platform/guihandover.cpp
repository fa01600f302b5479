#include "guihandover.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <glib.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace kvx {

namespace {

std::mutex HandlerLock;
std::function<void(std::exception_ptr)> ExceptionHandler;

// Lives on the waiting worker's stack. Released is the GUI thread's last touch
// of it: a worker that has seen it may return and free it.
struct PendingCall {
  const std::function<void()> *Call;
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  std::atomic<bool> Released{false};
};

void Run(PendingCall &P) {
  try {
    (*P.Call)();
  } catch (...) {
    GuiHandover::ReportException(std::current_exception());
  }
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.Finished = true;
  }
  P.Done.notify_one();
  P.Released.store(true, std::memory_order_release);
}

} // namespace

// One event source, attached once to the GUI thread's main context, runs the
// waiting calls. A worker queues its call and writes a byte into the source's
// pipe. It never takes the context's own lock, which the GUI thread needs to
// wake up, so the two threads do not meet on it; and a pipe write lets the
// kernel run the woken GUI thread where the writer waits, where the eventfd
// behind the context's own wake-up leaves it queued behind other programs on
// a busy machine. The source may recurse: a call that runs a modal dialog's
// loop does not hold up the calls of other workers.
class GuiHandover::Calls {
public:
  Calls() {
    int Ends[2];
    if (::pipe2(Ends, O_NONBLOCK | O_CLOEXEC) < 0)
      throw std::runtime_error("cannot make the GUI hand-over's pipe");
    FReadEnd = Ends[0];
    FWriteEnd = Ends[1];
    static GSourceFuncs Funcs = {&Prepare, &Check, &Dispatch, nullptr, nullptr, nullptr};
    FSource = reinterpret_cast<Source *>(g_source_new(&Funcs, sizeof(Source)));
    FSource->Owner = this;
    g_source_set_priority(&FSource->Base, G_PRIORITY_DEFAULT);
    g_source_set_can_recurse(&FSource->Base, TRUE);
    g_source_add_unix_fd(&FSource->Base, FReadEnd, G_IO_IN);
    FContext = g_main_context_ref(g_main_context_default());
    g_source_attach(&FSource->Base, FContext);
  }
  ~Calls() {
    g_source_destroy(&FSource->Base);
    g_source_unref(&FSource->Base);
    g_main_context_unref(FContext);
    ::close(FReadEnd);
    ::close(FWriteEnd);
  }

  void Queue(PendingCall &P) {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FWaiting.push_back(&P);
      FCount.fetch_add(1, std::memory_order_release);
    }
    // A full pipe already holds a wake-up: nothing is lost when this one fails.
    const char Byte = 0;
    while (::write(FWriteEnd, &Byte, 1) < 0 && errno == EINTR) {
    }
  }

private:
  struct Source {
    GSource Base;
    Calls *Owner;
  };

  bool Ready() const { return FCount.load(std::memory_order_acquire) > 0; }

  static gboolean Prepare(GSource *S, gint *Timeout) {
    *Timeout = -1;
    return reinterpret_cast<Source *>(S)->Owner->Ready();
  }
  static gboolean Check(GSource *S) { return reinterpret_cast<Source *>(S)->Owner->Ready(); }
  // One call per dispatch, in the order queued: the GUI thread's other events
  // get their turn between calls, as they did between idle callbacks.
  static gboolean Dispatch(GSource *S, GSourceFunc, gpointer) {
    Calls *Self = reinterpret_cast<Source *>(S)->Owner;
    // The calls still waiting keep the source ready; their bytes are not needed.
    char Bytes[64];
    while (::read(Self->FReadEnd, Bytes, sizeof Bytes) > 0) {
    }
    PendingCall *P = nullptr;
    {
      std::lock_guard<std::mutex> Guard(Self->FLock);
      if (!Self->FWaiting.empty()) {
        P = Self->FWaiting.front();
        Self->FWaiting.pop_front();
        Self->FCount.fetch_sub(1, std::memory_order_release);
      }
    }
    if (P)
      Run(*P);
    return G_SOURCE_CONTINUE;
  }

  int FReadEnd = -1, FWriteEnd = -1;
  Source *FSource = nullptr;
  GMainContext *FContext = nullptr;
  std::mutex FLock;
  std::deque<PendingCall *> FWaiting;
  std::atomic<int> FCount{0};
};

GuiHandover::GuiHandover() : FGuiThread(std::this_thread::get_id()), FCalls(new Calls) {}

GuiHandover::~GuiHandover() = default;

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
  FCalls->Queue(P);
  // Most handlers are short: a brief spin saves a sleep and a wake-up, and
  // the lock the GUI thread still holds for a sleeper is never waited for.
  auto SpinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  while (!P.Released.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < SpinUntil)
    std::this_thread::yield();
  if (P.Released.load(std::memory_order_acquire))
    return;
  {
    std::unique_lock<std::mutex> Guard(P.Lock);
    P.Done.wait(Guard, [&P] { return P.Finished; });
  }
  // Woken, the GUI thread is a few instructions from its last touch of P.
  while (!P.Released.load(std::memory_order_acquire))
    std::this_thread::yield();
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
