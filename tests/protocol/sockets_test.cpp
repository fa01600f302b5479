/*
 * Tests kvx::TcpClient and kvx::UdpListener against real loopback sockets. The TCP cases use a
 * scripted FakeController peer and cover port-text checks, refused connects, name lookups bounded
 * by the connect time-out, receive time-outs, dropped links and closing. The UDP cases queue
 * datagrams on a free port, then check the count and byte bounds of ReceiveWaiting, the receive
 * buffer size, Stop waking a blocked reader, and bind conflicts. The resolver hook is
 * process-wide, so the test that sets it also resets it before it ends.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/tcpclient.h"
#include "platform/udplistener.h"
#include "support/fakecontroller.h"
#include "support/threadstate.h"
#include "support/udp.h"

using test::Bytes;
using test::FakeController;

namespace {

TEST(TcpClient, PortTextsThatAreNotPortsFailWithoutConnecting) {
  // The texts cover empty, non-numeric, zero, above 65535, negative, trailing junk and far out of
  // range. Every one must give the port message rather than a connect error.
  for (const char *Port : {"", "abc", "0", "65536", "-1", "12a", "999999"}) {
    kvx::TcpClient Client;
    EXPECT_FALSE(Client.Connect("127.0.0.1", Port, 2000)) << Port;
    EXPECT_EQ(Client.ErrorText(), "Invalid port number") << Port;
  }
}

TEST(TcpClient, RefusedConnectionReportsAnError) {
  uint16_t Port;
  {
    FakeController Closed; // take a free port, then give it back
    Port = Closed.Port();
  }
  kvx::TcpClient Client;
  // Nothing listens on the freed port, so the loopback connect is refused and LastError holds a
  // nonzero code.
  EXPECT_FALSE(Client.Connect("127.0.0.1", std::to_string(Port), 2000));
  EXPECT_NE(Client.LastError(), 0);
}

// Stands in for a name server that does not answer.
int SlowLookup(const char *Host, const char *Port, const addrinfo *Hints, addrinfo **List) {
  // The real lookup runs only after this sleep, so a Connect bounded by its time-out must give up
  // while this call still sleeps.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return ::getaddrinfo(Host, Port, Hints, List);
}

int LoopbackLookup(const char *, const char *Port, const addrinfo *Hints, addrinfo **List) {
  // The host name is ignored, so a name that cannot resolve reaches the peer only if Connect
  // really resolves through the hook.
  return ::getaddrinfo("127.0.0.1", Port, Hints, List);
}

TEST(TcpClient, NameLookupIsBoundByTheConnectTimeout) {
  FakeController Peer;
  // The hook is set on the class, not the client, so it must be reset at the end or later tests in
  // this program would resolve through it.
  kvx::TcpClient::SetResolverForTests(&SlowLookup);
  kvx::TcpClient Client;
  auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client.Connect("kvx-dash.invalid", Peer.PortText(), 200));
  // Well before the lookup's 10 s, however loaded the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(8));
  EXPECT_EQ(Client.LastError(), kvx::TcpClient::TimeoutError);
  EXPECT_TRUE(Client.Closed());
  // An address needs no lookup at all.
  EXPECT_TRUE(Client.Connect("127.0.0.1", Peer.PortText(), 2000));
  Client.CloseSocket();

  kvx::TcpClient::SetResolverForTests(&LoopbackLookup);
  EXPECT_TRUE(Client.Connect("kvx-dash.invalid", Peer.PortText(), 2000));
  kvx::TcpClient::SetResolverForTests(nullptr);
}

TEST(TcpClient, ExchangesBytesAndTimesOutWith110) {
  FakeController Peer;
  // After the pong the peer stalls 500 ms, so the 50 ms read below sees no byte while the link
  // stays open.
  Peer.On("ping", "pong").Stall(500);
  kvx::TcpClient Client;
  ASSERT_TRUE(Client.Connect("127.0.0.1", Peer.PortText(), 2000));
  ASSERT_TRUE(Client.SendBuffer("ping", 4));
  char Buffer[8] = {};
  EXPECT_EQ(Client.RecvBufferEx(Buffer, 4, 2000), 4u);
  EXPECT_EQ(std::string(Buffer, 4), "pong");
  EXPECT_EQ(Client.RecvBufferEx(Buffer, 1, 50), 0u);
  EXPECT_EQ(Client.LastError(), kvx::TcpClient::TimeoutError);
  // Empty errors mean the request matched exactly and no extra bytes were left pending.
  EXPECT_TRUE(Peer.Errors().empty());
}

TEST(TcpClient, TimeOutRestartsWheneverDataArrives) {
  FakeController Peer;
  // 2.4 s in all, and never near 2000 ms without a byte.
  const std::string Slow = "abcdefghijklmnopqrstuvwx";
  // Each gap is 100 ms, far below 2000 ms, so only a time-out measured from the start of the call
  // would fail.
  Peer.Trickle(Slow, 100);
  kvx::TcpClient Client;
  ASSERT_TRUE(Client.Connect("127.0.0.1", Peer.PortText(), 2000));
  char Buffer[24];
  EXPECT_EQ(Client.RecvBufferEx(Buffer, 24, 2000), 24u);
  EXPECT_EQ(std::string(Buffer, 24), Slow);
}

TEST(TcpClient, DroppedConnectionIsAnErrorNotATimeout) {
  FakeController Peer;
  Peer.Reply("ab").Drop();
  kvx::TcpClient Client;
  ASSERT_TRUE(Client.Connect("127.0.0.1", Peer.PortText(), 2000));
  char Buffer[4];
  // The two bytes sent before the drop are still returned as a short count.
  EXPECT_EQ(Client.RecvBufferEx(Buffer, 4, 2000), 2u);
  EXPECT_NE(Client.LastError(), 0);
  EXPECT_NE(Client.LastError(), kvx::TcpClient::TimeoutError);
}

TEST(TcpClient, CloseIsVisibleAndRepeatable) {
  FakeController Peer;
  kvx::TcpClient Client;
  ASSERT_TRUE(Client.Connect("127.0.0.1", Peer.PortText(), 2000));
  EXPECT_FALSE(Client.Closed());
  Client.CloseSocket();
  // A second close on a closed client must be harmless.
  Client.CloseSocket();
  EXPECT_TRUE(Client.Closed());
  EXPECT_TRUE(Peer.PeerClosed());
  EXPECT_FALSE(Client.SendBuffer("x", 1));
}

TEST(UdpListener, TakesWhatIsWaitingInOrderUpToItsBounds) {
  uint16_t Port = test::FreePort(SOCK_DGRAM);
  kvx::UdpListener Listener;
  ASSERT_TRUE(Listener.Bind(std::to_string(Port))) << Listener.ErrorText();
  ASSERT_TRUE(test::SendAndWaitQueued(
      Port, {std::string("A\0bc", 4), "Cone", "Ctwo", "Cthr", "Cfou", "Cfiv"}));
  // The existing entry shows ReceiveWaiting appends rather than replacing.
  std::vector<std::string> Batch{"kept"};
  ASSERT_TRUE(Listener.ReceiveWaiting(Batch, 3, 1 << 20)); // the count bound
  EXPECT_EQ(Batch, (std::vector<std::string>{"kept", std::string("A\0bc", 4), "Cone", "Ctwo"}));
  Batch.clear();
  // The bound is checked before each datagram, so one datagram may pass it: after Cthr the total
  // is 4, under 5, so Cfou is taken, and at 8 it stops.
  ASSERT_TRUE(Listener.ReceiveWaiting(Batch, 100, 5)); // the byte bound: 4 + 4 bytes
  EXPECT_EQ(Batch, (std::vector<std::string>{"Cthr", "Cfou"}));
  Batch.clear();
  ASSERT_TRUE(Listener.ReceiveWaiting(Batch, 100, 1 << 20));
  EXPECT_EQ(Batch, std::vector<std::string>{"Cfiv"});
}

TEST(UdpListener, TheReceiveBufferIsAsLargeAsTheKernelAllows) {
  long Limit = 0;
  // If the file cannot be read, Limit stays 0 and the check below holds trivially.
  std::ifstream("/proc/sys/net/core/rmem_max") >> Limit;
  kvx::UdpListener Listener;
  // Before Bind there is no socket, so the size reads as 0.
  EXPECT_EQ(Listener.ReceiveBufferSize(), 0);
  ASSERT_TRUE(Listener.Bind(std::to_string(test::FreePort(SOCK_DGRAM))));
  // The kernel doubles the granted size for its bookkeeping.
  EXPECT_GE(Listener.ReceiveBufferSize(), Limit);
}

TEST(UdpListener, StopWakesASleepingReceiveAndEndsEveryLaterOne) {
  uint16_t Port = test::FreePort(SOCK_DGRAM);
  kvx::UdpListener Listener;
  ASSERT_TRUE(Listener.Bind(std::to_string(Port)));
  std::vector<std::string> Batch;
  bool Result = true;
  std::atomic<pid_t> Tid{0};
  std::thread Reader([&] {
    // The kernel thread id lets test::Sleeping inspect this thread's scheduler state.
    Tid = static_cast<pid_t>(::syscall(SYS_gettid));
    Result = Listener.ReceiveWaiting(Batch, 10, 1 << 20);
  });
  // Stop is called only once the reader is blocked, so the test covers waking a sleeping receive,
  // not one that had not started.
  while (!Tid || !test::Sleeping(Tid))
    std::this_thread::yield();
  Listener.Stop();
  Reader.join();
  EXPECT_FALSE(Result);
  // A datagram waiting after Stop is still not delivered, and Batch stays empty.
  ASSERT_TRUE(test::SendAndWaitQueued(Port, {"Alate"}));
  EXPECT_FALSE(Listener.ReceiveWaiting(Batch, 10, 1 << 20));
  EXPECT_TRUE(Batch.empty());
}

TEST(UdpListener, APortAlreadyBoundIsRefusedNotShared) {
  std::string Port = std::to_string(test::FreePort(SOCK_DGRAM));
  kvx::UdpListener First, Second;
  ASSERT_TRUE(First.Bind(Port));
  EXPECT_FALSE(Second.Bind(Port));
  EXPECT_FALSE(Second.ErrorText().empty());
}

TEST(UdpListener, BadPortTextIsRefusedWithAMessage) {
  // 70000 is above the largest port, 65535.
  for (const char *Port : {"", "port", "70000"}) {
    kvx::UdpListener Listener;
    EXPECT_FALSE(Listener.Bind(Port));
    EXPECT_NE(Listener.ErrorText().find("Invalid port number"), std::string::npos);
  }
}

} // namespace
