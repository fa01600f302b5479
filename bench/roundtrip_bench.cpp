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

// The least that the toolkit's design costs: the request handed to another
// thread asleep in poll, which makes the plain exchange and hands the reply
// back to this thread, asleep in poll too. Two wake-ups through pipes, as a
// command crosses to the command thread and its reply back to the GUI
// thread. No toolkit.
class Relay {
public:
  explicit Relay(int Socket) : FSocket(Socket) {
    FToWorker = Pipe();
    FToCaller = Pipe();
    FThread = std::thread([this] { Serve(); });
  }
  ~Relay() {
    FStop = true;
    Signal(FToWorker[1]);
    FThread.join();
    for (int *P : {FToWorker, FToCaller}) {
      ::close(P[0]);
      ::close(P[1]);
    }
  }
  // One exchange made by the other thread; false when it failed.
  bool RoundTrip() {
    Signal(FToWorker[1]);
    Await(FToCaller[0]);
    return FOk;
  }

private:
  int *Pipe() {
    int *Ends = FPipes[FPipeCount++];
    if (::pipe2(Ends, O_NONBLOCK | O_CLOEXEC) < 0)
      throw std::runtime_error("bench: cannot make a pipe");
    return Ends;
  }
  static void Signal(int WriteEnd) {
    const char Byte = 0;
    if (::write(WriteEnd, &Byte, 1) < 0)
      throw std::runtime_error("bench: pipe write failed");
  }
  static void Await(int ReadEnd) {
    for (;;) {
      pollfd P{ReadEnd, POLLIN, 0};
      ::poll(&P, 1, -1);
      char Bytes[64];
      if (::read(ReadEnd, Bytes, sizeof Bytes) > 0)
        return;
    }
  }
  void Serve() {
    for (;;) {
      Await(FToWorker[0]);
      if (FStop)
        return;
      unsigned char Page;
      FOk = bench::SendAll(FSocket, Request, sizeof Request) && bench::RecvAll(FSocket, &Page, 1);
      Signal(FToCaller[1]);
    }
  }

  int FSocket;
  int FPipes[2][2];
  int FPipeCount = 0;
  int *FToWorker, *FToCaller;
  std::atomic<bool> FOk{false}, FStop{false};
  std::thread FThread;
};

double RawWithTwoHandOvers(Relay &R) {
  return bench::Seconds([&] {
    for (int I = 0; I < RoundTrips; ++I)
      if (!R.RoundTrip())
        throw std::runtime_error("relayed round trip failed");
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
  // The floor under the aim on this machine: what two hand-overs cost
  // without any toolkit; the toolkit's own cost is the ratio of the two.
  bench::LoopbackClient FloorSocket(Peer.Port());
  Relay Floor(FloorSocket.Handle());
  auto Relayed = bench::RunPairs([&] { return Raw(RawSocket.Handle()); },
                                 [&] { return RawWithTwoHandOvers(Floor); }, WarmUp, Count);
  bench::Report("plain socket + two bare hand-overs", Relayed, 0, "/s", RoundTrips);
  auto Added = bench::RunPairs([&] { return RawWithTwoHandOvers(Floor); },
                               [&] { return ThroughTheThread(C); }, WarmUp, Count);
  bench::Report("command thread vs that floor", Added, 0, "/s", RoundTrips);
}

bench::Register RoundTrip("round trip: command through the command thread and the GUI hand-over "
                          "vs a plain socket, both against a minimal echo peer",
                          Run);

} // namespace
