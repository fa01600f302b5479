/*
 * Tests of the version, logout and app-log commands against a FakeController, with reply time-outs
 * scaled to 5 percent so that silent-peer cases fail quickly. The scale is restored in TearDown.
 * Version replies are checked field by field and for whether the connection stays usable. Status
 * commands are checked by their success, Result and exact request bytes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "protocol/connectioncommands.h"
#include "support/fakecontroller.h"

using test::Bytes;
using test::FakeController;
using test::Wire;

namespace {

class ConnectionCommands : public ::testing::Test {
protected:
  void SetUp() override { SetReplyTimeoutScaleForTests(0.05); }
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
};

struct VersionCase {
  const char *Name;
  Bytes Reply;
  bool Ok;
  uint16_t Version;
  const char *DeviceName;
  uint8_t DeviceId;
  bool StreamUsable; // a later command may still use the connection
};

// A complete reply for the given version, with a further string after the device id.
Bytes FullVersionReply(uint16_t Version) {
  return Wire().U16(Version).Str("dash-1").U8(1).U8(2).U32(3).U8(42).Str("extra");
}

class VersionReplies : public ConnectionCommands,
                       public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionReplies, FillTheFieldsOrFail) {
  const VersionCase &C = GetParam();
  Peer.On(Wire().U16(0), C.Reply);
  TKVXGetVersionCommand Command(Connect());
  EXPECT_EQ(Command.Execute(), C.Ok);
  EXPECT_EQ(Command.CommandResult(), C.Ok);
  EXPECT_EQ(Command.DeviceProtocolVersion, C.Version);
  EXPECT_EQ(Command.DeviceName, C.DeviceName);
  EXPECT_EQ(Command.DeviceId, C.DeviceId);
  EXPECT_EQ(Command.HasSocket(), C.StreamUsable);
  EXPECT_TRUE(Peer.WaitDone());
}

// Only version 7 is accepted. For 6 or 8 the version is kept, the other fields stay empty and the
// connection is given up. A reply that stops partway keeps the fields read so far, such as the
// name in stops_before_id, and also gives up the connection.
const VersionCase VersionCases[] = {
    {"matching", FullVersionReply(7), true, 7, "dash-1", 42, true},
    {"older", FullVersionReply(6), false, 6, "", 0, false},
    {"newer", FullVersionReply(8), false, 8, "", 0, false},
    {"silent", Bytes(), false, 0, "", 0, false},
    {"stops_after_version", Wire().U16(7), false, 7, "", 0, false},
    {"stops_before_id", Wire().U16(7).Str("dash-1").U8(1).U8(2).U32(3), false, 7, "dash-1", 0,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, VersionReplies, ::testing::ValuesIn(VersionCases),
                         [](const auto &I) { return std::string(I.param.Name); });

struct StatusCase {
  const char *Name;
  std::function<TKVXCommand *(TSocketPtr)> Make;
  Bytes Request;
  Bytes Reply;
  bool Ok;
  uint8_t Result;
};

class StatusReplies : public ConnectionCommands,
                      public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusReplies, TestTheStatusByte) {
  const StatusCase &C = GetParam();
  Peer.On(C.Request, C.Reply);
  // Make builds the command on a fresh socket, and unique_ptr frees it at the end of the test.
  std::unique_ptr<TKVXCommand> Command(C.Make(Connect()));
  EXPECT_EQ(Command->Execute(), C.Ok);
  EXPECT_EQ(Command->Result(), C.Result);
  EXPECT_TRUE(Peer.WaitDone());
  EXPECT_EQ(Peer.Received(), C.Request);
}

TKVXCommand *Logout(TSocketPtr S) { return new TKVXLogoutCommand(std::move(S)); }
TKVXCommand *AppLog(TSocketPtr S, uint8_t Enable) {
  return new TKVXControlAppLogCommand(std::move(S), Enable);
}

// Status 0 succeeds, and any other status fails and is kept in Result. Logout is code 53 with no
// argument, and the app log is code 51 followed by the enable byte.
const StatusCase StatusCases[] = {
    {"logout_ok", Logout, Wire().U16(53), Wire().U8(0), true, 0},
    {"logout_refused", Logout, Wire().U16(53), Wire().U8(3), false, 3},
    {"logout_unanswered", Logout, Wire().U16(53), Bytes(), false, 0},
    {"applog_start", [](TSocketPtr S) { return AppLog(S, 1); }, Wire().U16(51).U8(1),
     Wire().U8(0), true, 0},
    {"applog_stop_refused", [](TSocketPtr S) { return AppLog(S, 0); }, Wire().U16(51).U8(0),
     Wire().U8(1), false, 1},
    {"applog_unanswered", [](TSocketPtr S) { return AppLog(S, 1); }, Wire().U16(51).U8(1),
     Bytes(), false, 99},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatusReplies, ::testing::ValuesIn(StatusCases),
                         [](const auto &I) { return std::string(I.param.Name); });

// Without a socket each command fails, and its fields keep their values from construction.
TEST_F(ConnectionCommands, WithoutSocketNothingIsSent) {
  TKVXGetVersionCommand Version(nullptr);
  TKVXLogoutCommand Logout(nullptr);
  TKVXControlAppLogCommand AppLog(nullptr, 1);
  EXPECT_FALSE(Version.Execute());
  EXPECT_FALSE(Logout.Execute());
  EXPECT_FALSE(AppLog.Execute());
  EXPECT_EQ(Version.DeviceProtocolVersion, 0);
  EXPECT_EQ(AppLog.Result(), 0);
}

} // namespace
