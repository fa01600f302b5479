/*
 * Tests of the composite-page commands against a connected FakeController. Each TCompositePage
 * record is written as a fixed 31-byte block, and a list is read as a count byte followed by that
 * many records. Group names are made from a count, and an update carries one record. RecordBytes
 * writes a record through a TRequest with code 0 and strips the two code bytes, so records can be
 * compared or spliced into replies.
 */
#include <gtest/gtest.h>

#include <memory>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"

using test::Bytes;
using test::Wire;

namespace {

class CompositeCommands : public test::ConnectedPeerTest {};

// The record as the editor creates it: scales of 1 and highlights of 30, with the other fields at
// their defaults.
TCompositePage NewEntry() {
  TCompositePage R;
  R.XScale = 1.0f;
  R.YScale = 1.0f;
  R.HighlightX = 30;
  R.HighlightY = 30;
  return R;
}

// The new entry of the editor, byte by byte as the controller expects it.
const Bytes NewEntryBytes("\0\0"
                          "\0\0\0\0"
                          "\0\0\0\0"
                          "\0\0\x80\x3f"
                          "\0\0\x80\x3f"
                          "\x1e\0\0\0"
                          "\x1e\0\0\0"
                          "\0\0\0\0"
                          "\0",
                          31);

// Values at awkward spots, so a field written with the wrong width or sign shows up in the round
// trip. They include a negative X, the largest 32-bit Y, a negative and a tiny scale, a highlight
// above 16 bits and a WarningId with its high bit set.
TCompositePage OddEntry() {
  TCompositePage R;
  R.Index = 200;
  R.Page = 17;
  R.X = -12345;
  R.Y = 0x7FFFFFFF;
  R.XScale = -0.375f;
  R.YScale = 1e-7f;
  R.HighlightX = -1;
  R.HighlightY = 65536;
  R.WarningId = 0xDEADBEEF;
  R.MaxWarn = 255;
  return R;
}

// Floats are compared exactly: the scales must come back unchanged, not merely close.
void ExpectSame(const TCompositePage &A, const TCompositePage &B) {
  EXPECT_EQ(A.Index, B.Index);
  EXPECT_EQ(A.Page, B.Page);
  EXPECT_EQ(A.X, B.X);
  EXPECT_EQ(A.Y, B.Y);
  EXPECT_EQ(A.XScale, B.XScale);
  EXPECT_EQ(A.YScale, B.YScale);
  EXPECT_EQ(A.HighlightX, B.HighlightX);
  EXPECT_EQ(A.HighlightY, B.HighlightY);
  EXPECT_EQ(A.WarningId, B.WarningId);
  EXPECT_EQ(A.MaxWarn, B.MaxWarn);
}

Bytes RecordBytes(const TCompositePage &R) {
  TRequest Request(0);
  R.WriteToSocket(Request);
  return Request.Data().substr(2);
}

TEST_F(CompositeCommands, NewEntryIsWrittenAsItsThirtyOneBytes) {
  // Comparing hex text makes a failure show which byte differs.
  EXPECT_EQ(test::Hex(RecordBytes(NewEntry())), test::Hex(NewEntryBytes));
}

TEST_F(CompositeCommands, RecordsRoundTripThroughTheEntryList) {
  Bytes Reply = Wire().U8(2).Raw(RecordBytes(OddEntry())).Raw(NewEntryBytes);
  // One count byte plus two records of 31 bytes gives 63 bytes.
  ASSERT_EQ(Reply.size(), 1u + 2u * 31u);
  Peer.On(Wire().U16(16).U8(4).U8(1), Reply);
  TKVXRequestCompositePagesCommand C(Socket, 4, 1);
  EXPECT_TRUE(C.Execute());
  ASSERT_EQ(C.Composites.Count(), 2);
  ExpectSame(*C.Composites.GetItem(0), OddEntry());
  ExpectSame(*C.Composites.GetItem(1), NewEntry());
  EXPECT_TRUE(C.HasSocket()); // exactly 63 bytes taken, still in step

  // The editor takes both records over; they outlive the command.
  auto First = C.Composites.TakeItem(0);
  auto Second = C.Composites.TakeItem(1);
  // TakeItem leaves an empty slot rather than shrinking the list, so Count stays 2.
  EXPECT_EQ(C.Composites.GetItem(0), nullptr);
  EXPECT_EQ(C.Composites.GetItem(1), nullptr);
  EXPECT_EQ(C.Composites.Count(), 2);
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(First->WarningId, 0xDEADBEEFu);
}

TEST_F(CompositeCommands, TruncatedRecordIsNotKeptAndFailsTheList) {
  ShortenReplyTimeouts();
  Bytes Second = RecordBytes(OddEntry()).substr(0, 20);
  // The count says 3, but after one whole record only 20 of the next 31 bytes come. The whole
  // record is kept, the partial one is not, and the socket is dropped.
  test::ReplyAhead(Peer, Wire().U8(3).Raw(NewEntryBytes).Raw(Second), Wire().U16(16).U8(0).U8(0));
  TKVXRequestCompositePagesCommand C(Socket, 0, 0);
  EXPECT_FALSE(C.Execute());
  ASSERT_EQ(C.Composites.Count(), 1);
  ExpectSame(*C.Composites.GetItem(0), NewEntry());
  EXPECT_FALSE(C.HasSocket());
}

struct GroupCase {
  const char *Name;
  uint8_t Count;
  std::vector<std::string> Groups;
};

class CompositeGroups : public CompositeCommands,
                        public ::testing::WithParamInterface<GroupCase> {};

TEST_P(CompositeGroups, AreNamedFromTheCount) {
  // Only a count byte comes back, and the names are built from it.
  Peer.On(Wire().U16(15).U8(9), Wire().U8(GetParam().Count));
  TKVXRequestCompositeGroupsCommand C(Socket, 9);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Groups, GetParam().Groups);
}

INSTANTIATE_TEST_SUITE_P(Counts, CompositeGroups,
                         ::testing::Values(GroupCase{"None", 0, {}},
                                           GroupCase{"Three", 3, {"Group 0", "Group 1", "Group 2"}}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(CompositeCommands, GroupCountThatNeverArrivesFails) {
  ShortenReplyTimeouts();
  Peer.Expect(Wire().U16(15).U8(1));
  TKVXRequestCompositeGroupsCommand C(Socket, 1);
  EXPECT_FALSE(C.Execute());
  EXPECT_TRUE(C.Groups.empty());
}

TEST_F(CompositeCommands, UpdateSendsTheRecordAsItWasWhenBuilt) {
  auto Record = std::make_unique<TCompositePage>(NewEntry());
  // The record is changed and freed after the command is built. The request must still carry
  // NewEntryBytes, so the command has to keep the record as it was at construction.
  TKVXUpdateCompositePageCommand C(Socket, 1, 0, *Record);
  Record->X = 999;
  Record->MaxWarn = 7;
  Record.reset();
  Peer.On(Wire().U16(17).U8(1).U8(0).Raw(NewEntryBytes), Wire().U8(0));
  EXPECT_TRUE(C.Execute());
  EXPECT_TRUE(Peer.WaitDone());
}

} // namespace
