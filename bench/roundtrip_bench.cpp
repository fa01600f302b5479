// One minimal request/reply through the command thread and the GUI hand-over,
// against the same bytes exchanged directly on a raw socket with the same peer.
#include "bench.h"

#include <arpa/inet.h>
#include <cstdio>
#include <glib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/guihandover.h"
#include "protocol/cmdthread.h"
#include "support/fakecontroller.h"
#include "support/probecommand.h"

namespace {

constexpr int RoundTrips = 5000;

const test::Bytes Request = test::Wire().U16(1).Str("");
const test::Bytes Answer = test::Wire().Str("").U8(0);

void Script(test::FakeController &Peer) {
  for (int I = 0; I < RoundTrips; ++I)
    Peer.On(Request, Answer);
}

double RawRoundTrips() {
  test::FakeController Peer;
  Script(Peer);
  int H = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Peer.Port());
  ::connect(H, reinterpret_cast<sockaddr *>(&A), sizeof A);
  int One = 1;
  ::setsockopt(H, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  double S = bench::Seconds([&] {
    char Buffer[16];
    for (int I = 0; I < RoundTrips; ++I) {
      ::send(H, Request.data(), Request.size(), 0);
      std::size_t Got = 0;
      while (Got < Answer.size()) {
        ssize_t N = ::recv(H, Buffer + Got, Answer.size() - Got, 0);
        if (N <= 0)
          return;
        Got += static_cast<std::size_t>(N);
      }
    }
  });
  ::close(H);
  return S;
}

struct Chain {
  TSocketPtr Socket;
  int Left = RoundTrips;
  GMainLoop *Loop;
  void Next() {
    auto *C = new test::TProbeCommand(Socket, 1);
    C->GUICallback = [this] {
      CommandThread->TakeCurrentCommand<test::TProbeCommand>();
      if (--Left == 0)
        g_main_loop_quit(Loop);
      else
        Next();
    };
    CommandThread->QueueCommand(C);
  }
};

double CommandThreadRoundTrips() {
  test::FakeController Peer;
  Script(Peer);
  auto *Handover = new kvx::GuiHandover; // this thread acts as the GUI thread
  CommandThread->SetSynchronizer(Handover);
  Chain C;
  C.Socket = std::make_shared<kvx::TcpClient>();
  C.Socket->Connect("127.0.0.1", Peer.PortText(), 2000);
  C.Loop = g_main_loop_new(nullptr, false);
  double S = bench::Seconds([&] {
    C.Next();
    g_main_loop_run(C.Loop);
  });
  g_main_loop_unref(C.Loop);
  CommandThread->SetSynchronizer(nullptr);
  delete Handover;
  return S;
}

bench::Register RoundTrip("roundtrip: command thread with hand-over vs raw socket", [] {
  double Raw = RawRoundTrips();
  double Thread = CommandThreadRoundTrips();
  std::printf("raw socket:     %8.0f round trips/s\n", RoundTrips / Raw);
  std::printf("command thread: %8.0f round trips/s\n", RoundTrips / Thread);
  std::printf("cost ratio (command thread / raw): %.2fx\n", Thread / Raw);
});

} // namespace
