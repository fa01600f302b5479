/*
 * Exercises the file commands against a scripted peer: downloads (code 7), uploads (code 8) and
 * directory listings (code 49). A download's reply is the file as Wire's File writes it, then a
 * status byte. An upload sends the name and the file and reads back one status. A listing reads
 * names until "<END>" and then a status. For downloads and uploads, Execute only reports whether
 * the whole reply arrived and the status lands in Result; a listing with status 1 fails. Other
 * tests cover slow, dropped, oversized and cut-short replies, the two ways an upload takes its
 * bytes, and which object destroys a follow-up command.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"
#include "support/probecommand.h"

using test::Bytes;
using test::FakeController;
using test::Wire;

namespace {

class FileCommands : public test::ConnectedPeerTest {
protected:
  static Bytes GetRequest(const std::string &Name) { return Wire().U16(7).Str(Name); }
  // Fills N bytes from the index alone, so a test can rebuild the same content. Index 0 gives a
  // zero byte and index 1 gives 131, and the I / 251 term adds one more every 251 bytes.
  static std::string Pattern(std::size_t N) {
    std::string S(N, '\0');
    for (std::size_t I = 0; I < N; ++I)
      S[I] = static_cast<char>((I * 131 + I / 251) & 0xFF);
    return S;
  }
};

struct DownloadCase {
  const char *Name;
  std::string Content;
  uint8_t Status;
};

class Downloads : public FileCommands, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(Downloads, DeliverTheBytesAndKeepTheVerdictInResult) {
  const DownloadCase &Case = GetParam();
  Peer.On(GetRequest("c:\\scripts\\boost.pas"), Wire().File(Case.Content).U8(Case.Status));
  TKVXGetFileCommand C(Socket, "c:\\scripts\\boost.pas");
  // A refused file is still a complete reply: the handlers judge Result.
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Result(), Case.Status);
  // Size is the announced length and Received is what actually came; on a complete reply both
  // equal the content length.
  EXPECT_EQ(C.Size, Case.Content.size());
  EXPECT_EQ(C.Received, Case.Content.size());
  EXPECT_EQ(C.Data, Case.Content);
  std::string S = "old";
  // GetContents replaces whatever the string held.
  C.GetContents(S);
  EXPECT_EQ(S, Case.Content);
  EXPECT_TRUE(C.HasSocket());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Downloads,
    ::testing::Values(DownloadCase{"Text", "program Boost;\r\nbegin\r\nend.", 0},
                      DownloadCase{"Binary", std::string("\0\xff\0\x01", 4), 0},
                      DownloadCase{"Empty", "", 0}, DownloadCase{"Refused", "", 4}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FileCommands, DownloadArrivingInSmallChunksEndsUpInOrder) {
  // Byte by byte, then larger blocks with pauses shorter than the time-out,
  // across several steps of the growing buffer.
  std::string Content = Pattern(200 * 1024 + 77);
  Bytes Reply = Wire().File(Content).U8(0);
  // The first 40 bytes come one at a time. The rest comes in 30000-byte blocks, each followed by a
  // 30 ms stall.
  Peer.Expect(GetRequest("c:\\fonts\\big.ttf")).Trickle(Reply.substr(0, 40), 2);
  for (std::size_t At = 40; At < Reply.size(); At += 30000)
    Peer.Reply(Reply.substr(At, 30000)).Stall(30);
  TKVXGetFileCommand C(Socket, "c:\\fonts\\big.ttf");
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Received, Content.size());
  EXPECT_TRUE(C.Data == Content);
  EXPECT_TRUE(Peer.WaitDone());
}

TEST_F(FileCommands, DownloadWhoseConnectionDropsFailsWithWhatArrived) {
  std::string Content = Pattern(1000);
  // The header announces 1000 bytes, 400 follow, then the connection drops.
  Peer.Expect(GetRequest("c:\\kvx.ini")).Reply(Wire().U32(1000).Raw(Content.substr(0, 400))).Drop();
  TKVXGetFileCommand C(Socket, "c:\\kvx.ini");
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Size, 1000u);
  EXPECT_EQ(C.Received, 400u);
  EXPECT_EQ(C.Data, Content.substr(0, 400));
  EXPECT_EQ(C.Result(), 0);
  // A failure in mid-reply leaves the command without a socket.
  EXPECT_FALSE(C.HasSocket());
}

TEST_F(FileCommands, AnnouncedSizeDoesNotBuyMemoryTheBytesDoNotFill) {
  // A size near 4 GiB followed by a few bytes and silence: the reply fails
  // after one wait, having held only a small buffer.
  ShortenReplyTimeouts();
  // 0xFFFFFFF0 is close to 4 GiB, yet the buffer must stay within 1 MiB (1u << 20) after that size
  // is announced.
  test::ReplyAhead(Peer, Wire().U32(0xFFFFFFF0u).Raw("abc"), GetRequest("c:\\x"));
  TKVXGetFileCommand C(Socket, "c:\\x");
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Size, 0xFFFFFFF0u);
  EXPECT_EQ(C.Received, 3u);
  EXPECT_EQ(C.Data, "abc");
  EXPECT_LE(C.Data.capacity(), 1u << 20);
}

TEST_F(FileCommands, DownloadWithoutItsStatusFails) {
  ShortenReplyTimeouts();
  test::ReplyAhead(Peer, Wire().File("abc"), GetRequest("c:\\config.txt"));
  TKVXGetFileCommand C(Socket, "c:\\config.txt");
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Data, "abc");
  EXPECT_EQ(C.Result(), 0);
}

// The two ways a caller hands over the bytes: copied from a buffer it keeps
// (and may change or free at once), or moved in from one it no longer needs.
struct UploadCase {
  const char *Name;
  bool Moved;
  uint8_t Status;
};

class Uploads : public FileCommands, public ::testing::WithParamInterface<UploadCase> {
protected:
  // A success path with 100 KiB to match: the real time-outs, not shortened ones.
  void SetUp() override {
    FileCommands::SetUp();
    // Sets the scale back to 1.0 after the fixture's set-up, so the 100 KiB upload is matched
    // under the real time-outs.
    SetReplyTimeoutScaleForTests(1.0);
  }
};

TEST_P(Uploads, SendNameSizeAndBytesAndKeepTheStatus) {
  const UploadCase &Case = GetParam();
  // Larger than any string kept inside its own object, so a move keeps the block.
  const std::string Content = Pattern(100 * 1024);
  Peer.On(Wire().U16(8).Str("c:\\config.txt").File(Content), Wire().U8(Case.Status));
  auto Caller = std::make_unique<std::string>(Content);
  const char *Block = Caller->data();
  std::unique_ptr<TKVXPutFileCommand> C;
  if (Case.Moved) {
    C = std::make_unique<TKVXPutFileCommand>(Socket, "c:\\config.txt", std::move(*Caller));
    EXPECT_EQ(C->Data.data(), Block); // taken over, not copied
  } else {
    C = std::make_unique<TKVXPutFileCommand>(Socket, "c:\\config.txt", Caller->data(),
                                             static_cast<uint32_t>(Caller->size()));
    (*Caller)[0] = 'X';
  }
  // The caller's string is freed before Execute, and in the copied case it was also changed first.
  // The peer still matching Content therefore shows the command sent bytes it holds itself.
  Caller.reset();
  EXPECT_TRUE(C->Execute()); // success means the status arrived, whatever it says
  EXPECT_EQ(C->Result(), Case.Status);
  EXPECT_EQ(C->Size, Content.size());
  EXPECT_TRUE(Peer.WaitDone());
}

INSTANTIATE_TEST_SUITE_P(Callers, Uploads,
                         ::testing::Values(UploadCase{"CopiedAccepted", false, 0},
                                           UploadCase{"CopiedRefused", false, 3},
                                           UploadCase{"MovedAccepted", true, 0},
                                           UploadCase{"MovedRefused", true, 3}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FileCommands, EmptyUploadSendsSizeZeroAndNothingAfter) {
  Peer.On(Wire().U16(8).Str("c:\\media\\a.bmp").U32(0), Wire().U8(0));
  // A null pointer with size 0 is an empty file: the request ends at the 32-bit zero size.
  TKVXPutFileCommand C(Socket, "c:\\media\\a.bmp", nullptr, 0);
  EXPECT_TRUE(C.Execute());
  EXPECT_TRUE(Peer.WaitDone());
  EXPECT_EQ(Peer.Received(), Wire().U16(8).Str("c:\\media\\a.bmp").U32(0).bytes());
}

TEST_F(FileCommands, UploadWithoutStatusFails) {
  ShortenReplyTimeouts();
  Peer.Expect(Wire().U16(8).Str("c:\\a").U32(1).Raw("z"));
  TKVXPutFileCommand C(Socket, "c:\\a", "z", 1);
  EXPECT_FALSE(C.Execute());
  // Result stays 0 when no status byte came.
  EXPECT_EQ(C.Result(), 0);
}

struct ListCase {
  const char *Name;
  Bytes Reply;
  bool Success;
  std::vector<std::string> Files;
  uint8_t Result;
  // The reply stops short, so the test waits for a time-out.
  bool CutShort = false;
};

class DirectoryLists : public FileCommands, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DirectoryLists, CollectNamesUpToTheSentinel) {
  const ListCase &Case = GetParam();
  Bytes Request = Wire().U16(49).Str("c:\\media").Str("*.bmp");
  // Cut-short replies run with shortened time-outs, so the wait for the missing bytes ends
  // quickly.
  if (Case.CutShort) {
    ShortenReplyTimeouts();
    test::ReplyAhead(Peer, Case.Reply, Request);
  } else {
    Peer.On(Request, Case.Reply);
  }
  TKVXGetDirectoryListCommand C(Socket, "c:\\media", "*.bmp");
  // Names keep the peer's order, unsorted. An empty string counts as a name, and only "<END>" ends
  // the list. Status 1 fails Execute but keeps the names. A reply missing its sentinel or status
  // fails with the names read so far and Result 0.
  EXPECT_EQ(C.Execute(), Case.Success);
  EXPECT_EQ(C.Files, Case.Files);
  EXPECT_EQ(C.Result(), Case.Result);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DirectoryLists,
    ::testing::Values(
        ListCase{"TwoNames", Wire().Str("b.bmp").Str("a.bmp").Str("<END>").U8(0), true,
                 {"b.bmp", "a.bmp"}, 0},
        ListCase{"StatusOne", Wire().Str("b.bmp").Str("a.bmp").Str("<END>").U8(1), false,
                 {"b.bmp", "a.bmp"}, 1},
        ListCase{"EmptyNameIsAName", Wire().Str("").Str("<END>").U8(0), true, {""}, 0},
        ListCase{"NoNames", Wire().Str("<END>").U8(0), true, {}, 0},
        ListCase{"SentinelMissing", Wire().Str("a.bmp"), false, {"a.bmp"}, 0, true},
        ListCase{"StatusMissing", Wire().Str("a.bmp").Str("<END>"), false, {"a.bmp"}, 0, true}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FileCommands, FollowUpGoesWithItsCarrierUnlessMovedOn) {
  // Counts probe destructions through the pointer each probe is given.
  std::atomic<int> Destroyed{0};
  auto FollowUp = [&] {
    auto P = std::make_unique<test::TProbeCommand>(nullptr, 1);
    P->Destroyed = &Destroyed;
    return P;
  };
  {
    TKVXGetFileCommand Fetch(nullptr, "c:\\scripts\\a.pas");
    Fetch.FollowUpCommand = FollowUp();
    TKVXPutFileCommand Upload(nullptr, "c:\\scripts\\a.pas", "x", 1);
    Upload.FollowUpCommand = FollowUp();
    TKVXPutFileCommand Next(nullptr, "c:\\scripts\\a.pas", "x", 1);
    // Moving the follow-up leaves Upload with none. Its probe is then destroyed once, with Next,
    // and Fetch's probe with Fetch: two in all when the scope ends.
    Next.FollowUpCommand = std::move(Upload.FollowUpCommand);
    EXPECT_FALSE(Fetch.Execute()); // no socket: nothing happens, nothing is lost
  }
  EXPECT_EQ(Destroyed.load(), 2);
}

} // namespace
