/*
 * Drives the definition and encoder-mode table commands against a scripted peer: each test sets
 * the request bytes the peer should see and the reply it sends, runs Execute, then checks the
 * parsed records. Definitions come as a 32-bit count followed by name, value and datatype strings,
 * with no status byte. Encoder modes come as an 8-bit count, then an 8-bit index and three action
 * strings each. The tests also pin counts of zero or less, and replies that end early: records
 * read in full are kept and a partial one is dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"

using test::Bytes;
using test::FakeController;
using test::Wire;

namespace {

class DefinitionCommands : public test::ConnectedPeerTest {};

TEST_F(DefinitionCommands, DefinitionsArriveAsStringTriplesWithoutStatus) {
  Peer.On(Wire().U16(29),
          Wire().I32(2).Str("MAXRPM").Str("8000").Str("word").Str("NAME").Str("").Str("string"));
  TKVXGetDefinitionsCommand C(Socket);
  EXPECT_TRUE(C.Execute());
  ASSERT_EQ(C.Definitions.Count(), 2);
  TDefinition *D = C.Definitions.GetItem(0);
  EXPECT_EQ(D->Name, "MAXRPM");
  EXPECT_EQ(D->Definition, "8000");
  EXPECT_EQ(D->Datatype, "word");
  EXPECT_EQ(C.Definitions.GetItem(1)->Name, "NAME");
  EXPECT_EQ(C.Definitions.GetItem(1)->Definition, "");
  EXPECT_EQ(C.Definitions.GetItem(1)->Datatype, "string");
  EXPECT_TRUE(C.HasSocket());
}

TEST_F(DefinitionCommands, EncoderModesCarryTheirOwnIndex) {
  Peer.On(Wire().U16(54), Wire().U8(3)
                              .U8(1).Str("PrevPage").Str("NextPage").Str("Select")
                              .U8(2).Str("").Str("").Str("")
                              .U8(5).Str("VolDown").Str("VolUp").Str("Mute"));
  TKVXGetEncoderModesCommand C(Socket);
  EXPECT_TRUE(C.Execute());
  ASSERT_EQ(C.Modes.Count(), 3);
  EXPECT_EQ(C.Modes.GetItem(0)->Index, 1);
  EXPECT_EQ(C.Modes.GetItem(0)->LeftAction, "PrevPage");
  EXPECT_EQ(C.Modes.GetItem(0)->RightAction, "NextPage");
  EXPECT_EQ(C.Modes.GetItem(0)->PressAction, "Select");
  EXPECT_EQ(C.Modes.GetItem(1)->Index, 2);
  EXPECT_EQ(C.Modes.GetItem(2)->Index, 5);
  EXPECT_EQ(C.Modes.GetItem(2)->PressAction, "Mute");
}

// Counts that mean "no records": nothing more is read, so the link stays in
// step and the next command gets its own reply.
TEST_F(DefinitionCommands, EmptyTablesReadNothingMore) {
  struct Case {
    Bytes Request, Reply;
    std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
    std::function<int(TKVXCommand &)> Count;
  };
  // A zero or negative definition count and a zero mode count all mean an empty table.
  const Case Cases[] = {
      {Wire().U16(29), Wire().I32(0),
       [](TSocketPtr S) { return std::make_unique<TKVXGetDefinitionsCommand>(S); },
       [](TKVXCommand &C) { return dynamic_cast<TKVXGetDefinitionsCommand &>(C).Definitions.Count(); }},
      {Wire().U16(29), Wire().I32(-3),
       [](TSocketPtr S) { return std::make_unique<TKVXGetDefinitionsCommand>(S); },
       [](TKVXCommand &C) { return dynamic_cast<TKVXGetDefinitionsCommand &>(C).Definitions.Count(); }},
      {Wire().U16(54), Wire().U8(0),
       [](TSocketPtr S) { return std::make_unique<TKVXGetEncoderModesCommand>(S); },
       [](TKVXCommand &C) { return dynamic_cast<TKVXGetEncoderModesCommand &>(C).Modes.Count(); }},
  };
  for (const Case &Each : Cases) {
    // A DeleteDefinition exchange follows each table command, and its reply of 6 only shows up as
    // Result if the table command left no bytes unread.
    Peer.On(Each.Request, Each.Reply).On(Wire().U16(31).I32(0), Wire().U8(6));
    auto C = Each.Make(Socket);
    EXPECT_TRUE(C->Execute());
    EXPECT_EQ(Each.Count(*C), 0);
    TKVXDeleteDefinitionCommand Next(Socket, 0);
    EXPECT_TRUE(Next.Execute());
    EXPECT_EQ(Next.Result(), 6);
  }
  EXPECT_TRUE(Peer.WaitDone());
}

TEST_F(DefinitionCommands, HugeDefinitionCountIsBoundedByWhatArrives) {
  ShortenReplyTimeouts();
  // The count claims 2147483647 records but only one follows. With shortened time-outs the read
  // gives up at the first silence instead of waiting for every promised record, and the cut-off
  // command is left without its socket.
  test::ReplyAhead(Peer, Wire().I32(0x7FFFFFFF).Str("A").Str("1").Str("word"), Wire().U16(29));
  TKVXGetDefinitionsCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  ASSERT_EQ(C.Definitions.Count(), 1);
  EXPECT_EQ(C.Definitions.GetItem(0)->Name, "A");
  EXPECT_FALSE(C.HasSocket());
}

TEST_F(DefinitionCommands, TruncatedRecordIsNotKept) {
  ShortenReplyTimeouts();
  test::ReplyAhead(Peer, Wire().U8(2).U8(1).Str("L").Str("R").Str("P").U8(2).Str("L").Str("R"),
                   Wire().U16(54));
  TKVXGetEncoderModesCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  ASSERT_EQ(C.Modes.Count(), 1);
  EXPECT_EQ(C.Modes.GetItem(0)->Index, 1);

  // A second fake controller and a new connection are used for the definitions half, since the
  // first exchange ended in failure. Any complaint the second peer records fails the test.
  FakeController Fresh;
  auto S = std::make_shared<kvx::TcpClient>();
  ASSERT_TRUE(S->Connect("127.0.0.1", Fresh.PortText(), 2000));
  test::ReplyAhead(Fresh, Wire().I32(2).Str("A").Str("1").Str("word").Str("B").Str("2"),
                   Wire().U16(29));
  TKVXGetDefinitionsCommand D(S);
  EXPECT_FALSE(D.Execute());
  ASSERT_EQ(D.Definitions.Count(), 1);
  EXPECT_EQ(D.Definitions.GetItem(0)->Name, "A");
  for (const auto &E : Fresh.Errors())
    ADD_FAILURE() << E;
}

} // namespace
