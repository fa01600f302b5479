/*
 * Tests of the command base over a single connection to a FakeController. A request is the
 * two-byte code plus its arguments, and strings go as a two-byte length followed by their bytes. A
 * reply ends in a status byte that sets Result. Execute fails without sending when the socket is
 * missing or closed, or when a string is too long. A reply read only in part drops the socket, so
 * later commands cannot read its rest as their own reply.
 */
#include <gtest/gtest.h>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"
#include "support/probecommand.h"

using test::Bytes;
using test::FakeController;
using test::TProbeCommand;
using test::Wire;

namespace {

class CommandBase : public test::PeerTest {};

TEST_F(CommandBase, WithoutSocketOrOnAClosedOneNothingIsSent) {
  TProbeCommand NoSocket(nullptr, 13);
  EXPECT_FALSE(NoSocket.HasSocket());
  EXPECT_FALSE(NoSocket.Execute());
  EXPECT_FALSE(NoSocket.CommandResult());

  auto Socket = Connect();
  Socket->CloseSocket();
  TProbeCommand Closed(Socket, 13);
  EXPECT_FALSE(Closed.HasSocket());
  EXPECT_FALSE(Closed.Execute());
  EXPECT_FALSE(Closed.CommandResult());
  EXPECT_TRUE(Peer.PeerClosed());
  EXPECT_EQ(Peer.Received(), "");
}

struct StringCase {
  const char *Name;
  std::size_t Length;
};

class WireStrings : public CommandBase, public ::testing::WithParamInterface<StringCase> {};

TEST_P(WireStrings, TravelAsLengthAndBytes) {
  std::string S(GetParam().Length, 'x');
  // Index times 7 spreads the bytes over many values, wrapping past 255, with a NUL at index 0.
  for (std::size_t I = 0; I < S.size(); ++I)
    S[I] = static_cast<char>(I * 7);
  Peer.On(Wire().U16(13).Str(S), Wire().Str(S).U8(0));
  TProbeCommand C(Connect(), 13, S);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Answer, S);
  EXPECT_TRUE(Peer.WaitDone());
}

INSTANTIATE_TEST_SUITE_P(Lengths, WireStrings,
                         ::testing::Values(StringCase{"Empty", 0}, StringCase{"One", 1},
                                           StringCase{"Longest", 65535}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// The two bytes for the request code come first, then the two-byte length. That length is zero for
// the empty string and FF FF for 65535, followed by the 65535 bytes, 4 + 65535 in all.
TEST_F(CommandBase, EmptyStringIsTwoZeroBytesAndLongestIsFFFF) {
  TRequest Empty(53);
  WriteSocketString(Empty, "");
  EXPECT_EQ(Empty.Data(), Bytes("\x35\x00\x00\x00", 4));
  TRequest Longest(13);
  ASSERT_TRUE(WriteSocketString(Longest, std::string(65535, 'a')));
  EXPECT_EQ(Longest.Data().substr(0, 4), Bytes("\x0d\x00\xff\xff", 4));
  EXPECT_EQ(Longest.Data().size(), 4u + 65535u);
}

TEST_F(CommandBase, StringTooLongForTheWireSendsNothingAndFails) {
  auto Socket = Connect();
  // 65536 is one more than the largest two-byte length.
  TProbeCommand C(Socket, 13, std::string(65536, 'a'));
  EXPECT_FALSE(C.Execute());
  EXPECT_FALSE(C.CommandResult());
  // Nothing went out: the connection is still in step for the next command.
  Peer.On(Wire().U16(1).Str("ok"), Wire().Str("fine").U8(0));
  TProbeCommand Next(Socket, 1, "ok");
  EXPECT_TRUE(Next.Execute());
  EXPECT_EQ(Next.Answer, "fine");
}

TEST_F(CommandBase, MissingStatusFailsAndKeepsResultFromConstruction) {
  ShortenReplyTimeouts();
  TProbeCommand C(Connect(), 7);
  // The reply holds a string but no status byte. Execute fails on the missing byte, yet the answer
  // already read stays, and Result keeps its value from construction.
  test::ReplyAhead(Peer, Wire().Str("half"), Wire().U16(7).Str(""));
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Answer, "half");
  EXPECT_EQ(C.Result(), 0);
}

TEST_F(CommandBase, NonZeroStatusIsStoredAndFailsTheProbeTest) {
  Peer.On(Wire().U16(7).Str(""), Wire().Str("").U8(3));
  TProbeCommand C(Connect(), 7);
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Result(), 3);
  EXPECT_TRUE(C.HasSocket()); // the reply was read whole: still in step
}

TEST_F(CommandBase, ReplyArrivingSlowlyButSteadilyDoesNotTimeOut) {
  // 30 bytes, 100 ms apart: the 27 of the string take longer in all than the
  // 2000 ms time-out of their one read.
  Peer.Expect(Wire().U16(7).Str("")).Trickle(Wire().Str(std::string(27, 'q')).U8(0), 100);
  TProbeCommand C(Connect(), 7);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Answer, std::string(27, 'q'));
}

TEST_F(CommandBase, FailedReadLeavesTheConnectionUnusableForLaterCommands) {
  // The rest of the first reply arrives late; it must never be read as the
  // second command's reply.
  ShortenReplyTimeouts();
  auto Socket = Connect();
  // The length announces 5 bytes, and none arrive before the shortened time-out.
  test::ReplyAhead(Peer, Wire().U16(5), Wire().U16(7).Str(""));
  TProbeCommand First(Socket, 7);
  EXPECT_FALSE(First.Execute());
  EXPECT_FALSE(First.HasSocket());
  Peer.Reply("late!").Reply(Wire().U8(0));
  ASSERT_TRUE(Peer.WaitDone());
  TProbeCommand Second(Socket, 8);
  // The second command fails without sending anything: the peer has received only the first
  // request.
  EXPECT_FALSE(Second.Execute());
  EXPECT_EQ(Second.Answer, "");
  EXPECT_TRUE(Peer.WaitDone());
  EXPECT_EQ(Peer.Received(), Wire().U16(7).Str("").bytes());
}

TEST_F(CommandBase, DroppedConnectionFailsTheReply) {
  // The length announces 10 bytes but only 3 arrive before the peer drops, so the partial string
  // is not kept as the answer.
  Peer.Expect(Wire().U16(7).Str("")).Reply(Wire().U16(10).Raw("abc")).Drop();
  TProbeCommand C(Connect(), 7);
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Answer, "");
}

TEST_F(CommandBase, ProgressWithoutHandlerIsDropped) {
  TProbeCommand C(nullptr, 7);
  // With no command thread to deliver it, the progress text is not stored.
  C.ReportProgress("FILES,1", nullptr);
  EXPECT_EQ(C.ProgressValue, "");
}

} // namespace
