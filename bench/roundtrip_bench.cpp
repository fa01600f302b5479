// The smallest command there is (request the current page: 2 bytes out, 1 byte
// back), queued from the GUI thread, run by the command thread and handed back
// to the GUI thread's main loop, against the same bytes exchanged on a plain
// blocking socket. Both talk to a minimal echo peer, so the peer's own cost is
// as small as it can be and the same for both.
#include "bench.h"
#include "loopback.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <glib.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "platform/guihandover.h"
#include "protocol/cmdthread.h"

namespace {

constexpr int RoundTrips = 2000;
constexpr int WarmUp = 2;
constexpr int Count = 15;
constexpr double Aim = 1.5;

const unsigned char Request[2] = {KVXCMD_REQUEST_CURRENT_PAGE, 0};

void Echo(int H) {
  unsigned char In[sizeof Request];
  const unsigned char Page = 3;
  while (bench::RecvAll(H, In, sizeof In) && bench::SendAll(H, &Page, 1)) {
  }
}

double Raw(int H) {
  return bench::Seconds([&] {
    unsigned char Page;
    for (int I = 0; I < RoundTrips; ++I)
      if (!bench::SendAll(H, Request, sizeof Request) || !bench::RecvAll(H, &Page, 1))
        throw std::runtime_error("raw round trip failed");
  });
}

// Each reply handler queues the next command, as a window's handler does.
struct Chain {
  TSocketPtr Socket;
  GMainLoop *Loop = nullptr;
  int Left = 0;
  bool Failed = false;

  void Next() {
    auto C = std::make_unique<TKVXGetCurrentPageCommand>(Socket);
    C->GUICallback = [this] {
      auto Done = CommandThread->TakeCurrentCommand<TKVXGetCurrentPageCommand>();
      if (!Done->CommandResult() || Done->CurrentPage != 3) {
        Failed = true;
        g_main_loop_quit(Loop);
      } else if (--Left == 0) {
        g_main_loop_quit(Loop);
      } else {
        Next();
      }
    };
    CommandThread->QueueCommand(std::move(C));
  }
};

double ThroughTheThread(Chain &C) {
  C.Left = RoundTrips;
  double S = bench::Seconds([&] {
    C.Next();
    g_main_loop_run(C.Loop);
  });
  if (C.Failed)
    throw std::runtime_error("command round trip failed");
  return S;
}

// The same command run directly, without the thread and the hand-over.
double Direct(const TSocketPtr &Socket) {
  return bench::Seconds([&] {
    for (int I = 0; I < RoundTrips; ++I) {
      TKVXGetCurrentPageCommand C(Socket);
      if (!C.Execute())
        throw std::runtime_error("direct round trip failed");
    }
  });
}

// The least that any synchronous hand-over costs: the plain exchange, then a
// byte through a pipe to a thread asleep in poll and a spin until it answered.
// No toolkit.
class Sleeper {
public:
  Sleeper() {
    int Ends[2];
    if (::pipe2(Ends, O_NONBLOCK | O_CLOEXEC) < 0)
      throw std::runtime_error("bench: cannot make a pipe");
    FReadEnd = Ends[0];
    FWriteEnd = Ends[1];
    FThread = std::thread([this] { Serve(); });
  }
  ~Sleeper() {
    FStop = true;
    Wake();
    FThread.join();
    ::close(FReadEnd);
    ::close(FWriteEnd);
  }
  // Wakes the thread and waits until it answered.
  void HandOver() {
    long N = ++FAsked;
    Wake();
    while (FAnswered.load(std::memory_order_acquire) != N)
      std::this_thread::yield();
  }

private:
  void Wake() {
    const char Byte = 0;
    if (::write(FWriteEnd, &Byte, 1) < 0)
      throw std::runtime_error("bench: pipe write failed");
  }
  void Serve() {
    while (!FStop) {
      pollfd P{FReadEnd, POLLIN, 0};
      ::poll(&P, 1, -1);
      char Bytes[64];
      if (::read(FReadEnd, Bytes, sizeof Bytes) > 0)
        FAnswered.store(FAsked.load(), std::memory_order_release);
    }
  }

  int FReadEnd = -1, FWriteEnd = -1;
  std::atomic<long> FAsked{0}, FAnswered{0};
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

double RawWithHandOver(int H, Sleeper &Gui) {
  return bench::Seconds([&] {
    unsigned char Page;
    for (int I = 0; I < RoundTrips; ++I) {
      if (!bench::SendAll(H, Request, sizeof Request) || !bench::RecvAll(H, &Page, 1))
        throw std::runtime_error("raw round trip failed");
      Gui.HandOver();
    }
  });
}

TSocketPtr Connect(const bench::LoopbackPeer &Peer) {
  auto S = std::make_shared<kvx::TcpClient>();
  if (!S->Connect("127.0.0.1", Peer.PortText(), 2000))
    throw std::runtime_error("command connect failed");
  return S;
}

// This thread is the GUI thread: it runs the main loop that serves the hand-over.
struct GuiThread {
  kvx::GuiHandover Handover;
  GMainLoop *Loop = g_main_loop_new(nullptr, false);
  GuiThread() { CommandThread->SetSynchronizer(&Handover); }
  ~GuiThread() {
    CommandThread->SetSynchronizer(nullptr);
    g_main_loop_unref(Loop);
  }
};

void Run() {
  bench::LoopbackPeer Peer(Echo);
  bench::LoopbackClient RawSocket(Peer.Port());
  GuiThread Gui;
  Chain C;
  C.Socket = Connect(Peer);
  C.Loop = Gui.Loop;
  TSocketPtr DirectSocket = Connect(Peer);

  std::printf("  %d round trips a sample, %d pairs after %d warm-up pairs;\n"
              "  aim: a round trip at most %.1f times as long as on the plain socket.\n",
              RoundTrips, Count, WarmUp, Aim);
  auto Threaded = bench::RunPairs([&] { return Raw(RawSocket.Handle()); },
                                  [&] { return ThroughTheThread(C); }, WarmUp, Count);
  bench::Report("through the command thread", Threaded, Aim, "/s", RoundTrips);
  // Where the cost lies: the protocol layer alone, for comparison.
  auto Alone = bench::RunPairs([&] { return Raw(RawSocket.Handle()); },
                               [&] { return Direct(DirectSocket); }, WarmUp, Count);
  bench::Report("command run directly (no thread)", Alone, 0, "/s", RoundTrips);
  // The floor under the aim on this machine.
  Sleeper Other;
  bench::LoopbackClient FloorSocket(Peer.Port());
  auto Floor = bench::RunPairs([&] { return Raw(RawSocket.Handle()); },
                               [&] { return RawWithHandOver(FloorSocket.Handle(), Other); },
                               WarmUp, Count);
  bench::Report("plain socket + bare hand-over", Floor, 0, "/s", RoundTrips);
}

bench::Register RoundTrip("round trip: command through the command thread and the GUI hand-over "
                          "vs a plain socket, both against a minimal echo peer",
                          Run);

} // namespace
