// The fixture of protocol tests: a fake controller of the test's own, reply
// time-outs shortened for the test, and every mismatch the peer saw reported.
#pragma once

#include <gtest/gtest.h>

#include "protocol/kvxprotocol.h"
#include "support/fakecontroller.h"

namespace test {

class PeerTest : public ::testing::Test {
protected:
  // Scale 0.05 makes 2000 ms 100 ms and 10000 ms 500 ms.
  explicit PeerTest(double Scale = 0.05) : FScale(Scale) {}
  void SetUp() override { SetReplyTimeoutScaleForTests(FScale); }
  void TearDown() override {
    SetReplyTimeoutScaleForTests(1.0);
    for (const auto &E : Peer.Errors())
      ADD_FAILURE() << E;
  }
  TSocketPtr Connect() {
    auto S = std::make_shared<kvx::TcpClient>();
    EXPECT_TRUE(S->Connect("127.0.0.1", Peer.PortText(), 2000));
    return S;
  }
  FakeController Peer;

private:
  double FScale;
};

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
