/*
 * Runs the save, image-vault and firmware-update commands the way the program does: on the command
 * thread, with the test GUI thread as the synchronizer, against a scripted peer over a connected
 * socket. Run queues each command from the GUI thread, records every progress text the progress
 * handler sees there, and takes the command back in the reply handler to copy its verdict and
 * status. Cases cover the texts reported per step, which status bytes decide success, lost
 * connections, silent replies under shortened time-outs, pauses inside the real time-outs, and
 * commands built without a socket. TearDown drains the queue before the synchronizer is removed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/cmdthread.h"
#include "support/peertest.h"
#include "support/probecommand.h"
#include "support/testgui.h"

using test::Bytes;
using test::FakeController;
using test::Wire;
using Strings = std::vector<std::string>;

namespace {

// Runs progress commands as the program does: on the command thread, with
// progress and reply handlers in the (test) GUI thread.
class ProgressCommands : public test::ConnectedPeerTest {
protected:
  void SetUp() override {
    ConnectedPeerTest::SetUp();
    // Routes progress and reply handlers to the test GUI thread; the progress handler in Run
    // checks that it runs there.
    CommandThread->SetSynchronizer(&Gui);
    // The update tests compare this global against Socket afterwards: it is set to nullptr once
    // the controller's end marker has been read, and left as it was when the update fails earlier.
    DeviceSocket = Socket;
  }
  void TearDown() override {
    // Let the thread finish what is queued before the synchronizer goes away.
    Drain();
    // Removed only after Drain, so a handler still queued cannot reach a synchronizer that is
    // gone.
    CommandThread->SetSynchronizer(nullptr);
    DeviceSocket = TSocketPtr();
    ConnectedPeerTest::TearDown();
  }
  // Queues a probe command with its own reply handler and polls for that handler for at most 1000
  // × 10 ms = 10 s. Done is atomic because the GUI thread writes it while this thread reads it.
  void Drain() {
    std::atomic<bool> Done{false};
    auto *C = new test::TProbeCommand(nullptr, 0);
    C->GUICallback = [&] { Done = true; };
    // Queued from the GUI thread, like every command in these tests.
    Gui.Run([&] { CommandThread->QueueCommand(C); });
    for (int I = 0; I < 1000 && !Done; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Results copied out of the command inside its reply handler. Handled is set only there, so it
  // tells a finished command from a wait that timed out.
  struct Outcome {
    Strings Texts;
    bool Handled = false;
    bool CommandResult = false;
    uint8_t Result = 0;
  };

  // Queues the command from the GUI thread and waits for its reply handler.
  Outcome Run(std::unique_ptr<TKVXCommand> Command) {
    Outcome Out;
    std::mutex Lock;
    std::condition_variable Finished;
    // Each progress call appends the current command's ProgressValue, so Texts holds one entry per
    // report, in order.
    Command->ProgressFunction = [&] {
      EXPECT_TRUE(Gui.InGuiThread());
      Out.Texts.push_back(CommandThread->CurrentCommand()->ProgressValue);
    };
    // Takes the command back from the thread, copies its verdict and status under Lock, then wakes
    // Run. Handled is written under the same lock that the wait predicate reads.
    Command->GUICallback = [&] {
      auto Mine = CommandThread->TakeCurrentCommand<TKVXCommand>();
      std::lock_guard<std::mutex> G(Lock);
      Out.CommandResult = Mine->CommandResult();
      Out.Result = Mine->Result();
      Out.Handled = true;
      Finished.notify_all();
    };
    // The queue takes a raw pointer; the reply handler takes it back through TakeCurrentCommand.
    TKVXCommand *Raw = Command.release();
    Gui.Run([Raw] { CommandThread->QueueCommand(Raw); });
    std::unique_lock<std::mutex> G(Lock);
    // The predicate covers a notify that comes before the wait starts, as well as spurious
    // wake-ups. After 60 s the test fails with whatever was collected.
    EXPECT_TRUE(Finished.wait_for(G, std::chrono::seconds(60), [&] { return Out.Handled; }));
    return Out;
  }

  test::TestGuiThread Gui;
};

// Page set save.

TEST_F(ProgressCommands, SaveReportsEachPageThenReadsTheStatus) {
  // The reply is one byte per page (0, 1, 0) and then the status 7. The texts are the page indexes
  // 0 to 2, not the byte values.
  Peer.On(Wire().U16(32).Str("c:\\pagesxml\\race.xml"), Wire().U8(0).U8(1).U8(0).U8(7));
  auto Out = Run(std::make_unique<TKVXSaveXMLCommand>(Socket, "c:\\pagesxml\\race.xml", 3));
  EXPECT_EQ(Out.Texts, (Strings{"0", "1", "2"}));
  // The status is only kept.
  EXPECT_TRUE(Out.CommandResult);
  EXPECT_EQ(Out.Result, 7);
}

TEST_F(ProgressCommands, SaveOfNoPagesReadsOnlyTheStatus) {
  Peer.On(Wire().U16(32).Str("a.xml"), Wire().U8(0));
  // A page count of -1 reads no page bytes at all. Only the status byte is read, so nothing is
  // left on the wire and the socket stays usable.
  auto Out = Run(std::make_unique<TKVXSaveXMLCommand>(Socket, "a.xml", -1));
  EXPECT_TRUE(Out.Texts.empty());
  EXPECT_TRUE(Out.CommandResult);
  EXPECT_FALSE(Socket->Unusable());
}

TEST_F(ProgressCommands, SaveStopsAtAPageThatDoesNotCome) {
  ShortenReplyTimeouts(); // 10000 ms -> 500 ms
  // Only the first page byte arrives. The second page read times out after 500 ms, so one text is
  // reported and the command fails.
  test::ReplyAhead(Peer, Wire().U8(0), Wire().U16(32).Str("a.xml"));
  auto Out = Run(std::make_unique<TKVXSaveXMLCommand>(Socket, "a.xml", 3));
  EXPECT_EQ(Out.Texts, (Strings{"0"}));
  EXPECT_FALSE(Out.CommandResult);
}

// Image vault.

struct VaultCase {
  // Name is the test name. Reply is what the peer sends before dropping the link, and the other
  // fields are the expected outcome.
  const char *Name;
  Bytes Reply;
  Strings Texts;
  bool CommandResult;
  uint8_t Result;
};

class ImageVault : public ProgressCommands, public ::testing::WithParamInterface<VaultCase> {};

TEST_P(ImageVault, ReportsFilesThenCompressionThenReadsTheStatus) {
  const auto &P = GetParam();
  // The peer answers the request and then closes the connection, so any read past Reply fails.
  Peer.Expect(Wire().U16(42)).Reply(P.Reply).Drop();
  auto Out = Run(std::make_unique<TKVXCreateImageVaultCommand>(Socket));
  EXPECT_EQ(Out.Texts, P.Texts);
  EXPECT_EQ(Out.CommandResult, P.CommandResult);
  EXPECT_EQ(Out.Result, P.Result);
}

// In TwoFiles, U16(2) announces two files. One byte each gives "FILES,2,1" and "FILES,2,2"
// whatever their value. Percentages 0, 50 and 100 follow until one reaches 100, then the status 0.
// With 255 the compression also ends, and status 4 makes the command fail with Result 4. Replies
// cut short fail with Result 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, ImageVault,
    ::testing::Values(
        VaultCase{"TwoFiles", Wire().U16(2).U8(0).U8(0).U8(0).U8(50).U8(100).U8(0),
                  {"FILES,2,1", "FILES,2,2", "COMPRESSION,0", "COMPRESSION,50", "COMPRESSION,100"},
                  true, 0},
        VaultCase{"NoFilesAndAFirstPercentOf100", Wire().U16(0).U8(100).U8(0), {"COMPRESSION,100"},
                  true, 0},
        VaultCase{"PercentAbove100EndsTooAndStatusDecides", Wire().U16(1).U8(3).U8(255).U8(4),
                  {"FILES,1,1", "COMPRESSION,255"}, false, 4},
        VaultCase{"ConnectionLostWhileCompressing", Wire().U16(1).U8(0).U8(10).U8(20),
                  {"FILES,1,1", "COMPRESSION,10", "COMPRESSION,20"}, false, 0},
        VaultCase{"ConnectionLostWhileCollecting", Wire().U16(300).U8(0).U8(0), {"FILES,300,1", "FILES,300,2"},
                  false, 0}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Firmware update.

Wire FileStream(const std::string &Name, uint32_t Size, std::initializer_list<uint32_t> Values) {
  // A file announcement: the name, a 32-bit size, then the 32-bit values that follow it.
  Wire W;
  W.Str(Name).U32(Size);
  for (uint32_t V : Values)
    W.U32(V);
  return W;
}

TEST_F(ProgressCommands, UpdateReportsOneFileAndClosesWithTheEnd) {
  // One file of size 1000 with values 400, 1000 and 0, then "<END>" and the status 0. The expected
  // texts keep the size as the first field and the file name as the third.
  Peer.On(Wire().U16(50), Wire().U32(1).Raw(FileStream("a.bin", 1000, {400, 1000, 0})).Str("<END>").U8(0));
  auto Out = Run(std::make_unique<TKVXUpdateSoftwareCommand>(Socket));
  EXPECT_EQ(Out.Texts, (Strings{"1000,0,a.bin,0,1", "1000,1000,a.bin,0,1", "1000,0,a.bin,0,1",
                                "0,0,<END>,1,1"}));
  EXPECT_TRUE(Out.CommandResult);
  // A completed update clears the global socket.
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_TRUE(Socket->Unusable()); // the controller restarts: nothing more goes to it
}

TEST_F(ProgressCommands, UpdateExtractionReportsFileNamesAndReadsNoSizeAfter) {
  Peer.On(Wire().U16(50), Wire()
                              .U32(2)
                              // A first value of 0: the file reports nothing of its own.
                              .Raw(FileStream("b.bin", 50, {0}))
                              .Str("<EXTRACT>")
                              .Str("c:\\x\\k.img")
                              .Str("sys/boot.cfg")
                              .Str("<EXTRACTED>")
                              // No size: the value 10 starts the file and 0 ends it.
                              .Str("c.bin")
                              .U32(10)
                              .U32(0)
                              .Str("<END>")
                              .U8(0));
  auto Out = Run(std::make_unique<TKVXUpdateSoftwareCommand>(Socket));
  // Both path forms are reduced to their last component, whichever separator they use: c:\x\k.img
  // gives k.img and sys/boot.cfg gives boot.cfg.
  EXPECT_EQ(Out.Texts, (Strings{"50,0,b.bin,0,2", "50,50,k.img,1,1", "50,50,boot.cfg,1,1",
                                "50,50,<EXTRACTED>,1,1", "50,0,c.bin,1,2", "0,0,<END>,2,2"}));
  EXPECT_TRUE(Out.CommandResult);
}

TEST_F(ProgressCommands, UpdateConnectionLostDuringAFileFailsWithoutClosingText) {
  // The announced total is shown as a signed number.
  Peer.Expect(Wire().U16(50)).Reply(Wire().U32(0xFFFFFFFF).Raw(FileStream("a.bin", 1000, {400, 500}))).Drop();
  auto Out = Run(std::make_unique<TKVXUpdateSoftwareCommand>(Socket));
  EXPECT_EQ(Out.Texts, (Strings{"1000,0,a.bin,0,-1", "1000,500,a.bin,0,-1"}));
  EXPECT_FALSE(Out.CommandResult);
  // A failed update leaves the global socket as it was.
  EXPECT_EQ(DeviceSocket, Socket);
}

TEST_F(ProgressCommands, UpdateConnectionClosedInsteadOfTheStatusCountsAsSuccess) {
  // The peer closes the link where the status byte would be. This is still reported as success and
  // the global socket is cleared.
  Peer.Expect(Wire().U16(50)).Reply(Wire().U32(1).Raw(FileStream("a.bin", 8, {0})).Str("<END>")).Drop();
  auto Out = Run(std::make_unique<TKVXUpdateSoftwareCommand>(Socket));
  EXPECT_EQ(Out.Texts, (Strings{"8,0,a.bin,0,1", "0,0,<END>,1,1"}));
  EXPECT_TRUE(Out.CommandResult);
  EXPECT_EQ(DeviceSocket, nullptr);
}

TEST_F(ProgressCommands, UpdateStatusThatNeverComesFailsAndStillClearsTheSocket) {
  // 120000 ms -> 1200 ms; the shorter reads find their bytes waiting.
  ShortenReplyTimeouts(0.01);
  // Everything up to "<END>" arrives ahead of time, but no status follows. The final read times
  // out after the shortened 1200 ms, and the global socket is cleared anyway.
  test::ReplyAhead(Peer, Wire().U32(1).Raw(FileStream("a.bin", 8, {0})).Str("<END>"), Wire().U16(50));
  auto Out = Run(std::make_unique<TKVXUpdateSoftwareCommand>(Socket));
  EXPECT_EQ(Out.Texts, (Strings{"8,0,a.bin,0,1", "0,0,<END>,1,1"}));
  EXPECT_FALSE(Out.CommandResult);
  EXPECT_EQ(DeviceSocket, nullptr);
}

// A reply that pauses, within the real time-outs, for longer than the next
// shorter time-out: the long reads of these commands wait it out.
struct LongWaitCase {
  // Make builds the command on the test socket. Before is sent, then the peer is silent for
  // PauseMs, then After is sent. Texts are the expected progress reports.
  const char *Name;
  std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
  Bytes Request;
  Bytes Before;
  int PauseMs;
  Bytes After;
  Strings Texts;
};

class LongWaits : public ProgressCommands, public ::testing::WithParamInterface<LongWaitCase> {};

TEST_P(LongWaits, AreWaitedOut) {
  const auto &P = GetParam();
  // Each pause sits just above the shorter time-out named in its case, so success shows that the
  // longer read time-out was used.
  Peer.Expect(P.Request).Reply(P.Before).Stall(P.PauseMs).Reply(P.After);
  auto Out = Run(P.Make(Socket));
  EXPECT_EQ(Out.Texts, P.Texts);
  EXPECT_TRUE(Out.CommandResult);
  EXPECT_TRUE(Peer.WaitDone());
}

// Captures the constructor arguments by copy, so the factory can build a fresh command for any
// socket it is given.
template <class T, class... Args> std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)>
Maker(Args... Params) {
  return [=](TSocketPtr Socket) { return std::make_unique<T>(std::move(Socket), Params...); };
}

// SavedPage sends nothing before its pause, so the very first page byte is the read that has to
// wait it out.
INSTANTIATE_TEST_SUITE_P(
    Reads, LongWaits,
    ::testing::Values(
        // A page's byte: 10000 ms, not 2000.
        LongWaitCase{"SavedPage", Maker<TKVXSaveXMLCommand>(std::string("a.xml"), int32_t{1}),
                     Wire().U16(32).Str("a.xml"), "", 2300, Wire().U8(0).U8(0), {"0"}},
        // The status after the pages: 20000 ms, not 10000.
        LongWaitCase{"SaveStatus", Maker<TKVXSaveXMLCommand>(std::string("a.xml"), int32_t{1}),
                     Wire().U16(32).Str("a.xml"), Wire().U8(0), 10300, Wire().U8(0), {"0"}},
        // A file's byte: 10000 ms, not 2000.
        LongWaitCase{"VaultFile", Maker<TKVXCreateImageVaultCommand>(), Wire().U16(42),
                     Wire().U16(1), 2300, Wire().U8(0).U8(100).U8(0),
                     {"FILES,1,1", "COMPRESSION,100"}},
        // A compression percentage: 4000 ms, not 2000.
        LongWaitCase{"VaultCompression", Maker<TKVXCreateImageVaultCommand>(), Wire().U16(42),
                     Wire().U16(0), 2300, Wire().U8(100).U8(0), {"COMPRESSION,100"}},
        // A file's progress value: 60000 ms, not 10000.
        LongWaitCase{"UpdateProgress", Maker<TKVXUpdateSoftwareCommand>(), Wire().U16(50),
                     Wire().U32(1).Str("a.bin").U32(9).U32(5), 10300,
                     Wire().U32(0).Str("<END>").U8(0),
                     {"9,0,a.bin,0,1", "9,0,a.bin,0,1", "0,0,<END>,1,1"}},
        // An extracted name: 20000 ms, not 10000.
        LongWaitCase{"UpdateExtraction", Maker<TKVXUpdateSoftwareCommand>(), Wire().U16(50),
                     Wire().U32(1).Str("a.bin").U32(9).U32(0).Str("<EXTRACT>"), 10300,
                     Wire().Str("<EXTRACTED>").Str("<END>").U8(0),
                     {"9,0,a.bin,0,1", "9,9,<EXTRACTED>,1,1", "0,0,<END>,1,1"}},
        // The final status: longer than the extraction's 20000 ms.
        LongWaitCase{"UpdateFinalStatus", Maker<TKVXUpdateSoftwareCommand>(), Wire().U16(50),
                     Wire().U32(1).Str("a.bin").U32(9).U32(0).Str("<END>"), 20300, Wire().U8(0),
                     {"9,0,a.bin,0,1", "0,0,<END>,1,1"}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Every command built with a null socket still reaches its reply handler. None reports progress,
// none succeeds, nothing reaches the peer, and the update leaves the global socket alone.
TEST_F(ProgressCommands, WithoutSocketNothingIsSentOrReported) {
  std::vector<std::unique_ptr<TKVXCommand>> Commands;
  Commands.push_back(std::make_unique<TKVXSaveXMLCommand>(nullptr, "a.xml", 2));
  Commands.push_back(std::make_unique<TKVXCreateImageVaultCommand>(nullptr));
  Commands.push_back(std::make_unique<TKVXUpdateSoftwareCommand>(nullptr));
  for (auto &C : Commands) {
    auto Out = Run(std::move(C));
    EXPECT_TRUE(Out.Handled);
    EXPECT_TRUE(Out.Texts.empty());
    EXPECT_FALSE(Out.CommandResult);
  }
  EXPECT_EQ(Peer.Received(), "");
  EXPECT_EQ(DeviceSocket, Socket);
}

} // namespace
