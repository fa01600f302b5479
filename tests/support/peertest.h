// The fixture of protocol tests: a fake controller of the test's own, the real
// reply time-outs, and every mismatch the peer saw reported.
#pragma once

#include <gtest/gtest.h>

#include "protocol/kvxprotocol.h"
#include "support/fakecontroller.h"

namespace test {

class PeerTest : public ::testing::Test {
protected:
  void SetUp() override { SetReplyTimeoutScaleForTests(1.0); }
  void TearDown() override {
    SetReplyTimeoutScaleForTests(1.0);
    for (const auto &E : Peer.Errors())
      ADD_FAILURE() << E;
  }
  // Only for a test that waits for a time-out to pass; a reply that arrives
  // keeps the real time-outs, so a loaded machine cannot fail it. Scale 0.05
  // makes 2000 ms 100 ms and 10000 ms 500 ms.
  static void ShortenReplyTimeouts(double Scale = 0.05) { SetReplyTimeoutScaleForTests(Scale); }
  TSocketPtr Connect() {
    auto S = std::make_shared<kvx::TcpClient>();
    EXPECT_TRUE(S->Connect("127.0.0.1", Peer.PortText(), 2000));
    return S;
  }
  FakeController Peer;
};

// For a test that waits for a time-out: Answer, the reply up to its silence,
// is on the wire before the request goes out, so that reading it never
// depends on how soon the peer runs; then the peer expects Request. The
// connection must be open. Bytes meant to come after the time-out are best
// sent once the command has returned.
inline FakeController &ReplyAhead(FakeController &Peer, const Bytes &Answer, const Bytes &Request) {
  Peer.Reply(Answer);
  EXPECT_TRUE(Peer.WaitDone());
  return Peer.Expect(Request);
}

// A PeerTest whose connection is open before each test.
class ConnectedPeerTest : public PeerTest {
protected:
  void SetUp() override {
    PeerTest::SetUp();
    Socket = Connect();
  }
  TSocketPtr Socket;
};

} // namespace test
