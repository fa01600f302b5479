/*
 * Tests for the command thread. Commands are queued from a test GUI thread and sent over a real
 * TCP connection to a FakeController peer. Their reply handlers run back in the GUI thread, where
 * each takes ownership of the current command. The fixture connects one socket per test and makes
 * the test GUI thread the synchronizer. At teardown it waits for the peer's script, drains the
 * queue and only then clears the synchronizer. HandlerLog collects what the handlers saw, so tests
 * can wait for a number of entries and compare their order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/cmdthread.h"
#include "support/fakecontroller.h"
#include "support/probecommand.h"
#include "support/testgui.h"

using test::FakeController;
using test::TProbeCommand;
using test::Wire;

namespace {

// What the reply handlers saw, in the order they ran.
class HandlerLog {
public:
  void Add(const std::string &Entry) {
    std::lock_guard<std::mutex> G(FLock);
    FEntries.push_back(Entry);
    FChanged.notify_all();
  }
  // Waits until at least N entries exist or the time-out passes and returns false on time-out.
  // Callers wrap it in ASSERT so the test stops before indexing entries that are not there.
  bool WaitFor(std::size_t N, int TimeoutMs = 5000) {
    std::unique_lock<std::mutex> G(FLock);
    return FChanged.wait_for(G, std::chrono::milliseconds(TimeoutMs),
                             [&] { return FEntries.size() >= N; });
  }
  // Returns a copy taken under the lock, so the caller can read it while handlers keep adding
  // entries.
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> G(FLock);
    return FEntries;
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FEntries;
};

class CommandThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    CommandThread->SetSynchronizer(&Gui);
    Socket = std::make_shared<kvx::TcpClient>();
    ASSERT_TRUE(Socket->Connect("127.0.0.1", Peer.PortText(), 2000));
  }
  void TearDown() override {
    EXPECT_TRUE(Peer.WaitDone());
    // Let the thread finish what is queued before the synchronizer goes away.
    Drain();
    CommandThread->SetSynchronizer(nullptr);
    for (const auto &E : Peer.Errors())
      ADD_FAILURE() << E;
  }
  // Queues a socketless probe command and polls for up to 500 × 10 ms = 5 s until its handler has
  // run. Commands are handed back in queue order, so by then every earlier command is done. The
  // handler takes the command, so it is freed in the GUI thread.
  void Drain() {
    std::atomic<bool> Done{false};
    auto *C = new TProbeCommand(nullptr, 0);
    C->GUICallback = [&] {
      CommandThread->TakeCurrentCommand<TProbeCommand>();
      Done = true;
    };
    Gui.Run([&] { CommandThread->QueueCommand(C); });
    for (int I = 0; I < 500 && !Done; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // The request as the peer should see it: the command code followed by its string argument.
  static test::Bytes Request(uint16_t Code, const std::string &Arg = "") {
    return Wire().U16(Code).Str(Arg);
  }
  // The reply as the peer sends it: the answer string, then the status byte, 0 unless another is
  // given.
  static test::Bytes Answer(const std::string &Text, uint8_t Status = 0) {
    return Wire().Str(Text).U8(Status);
  }

  // A command whose handler logs "code:answer:ok" and frees the command.
  TProbeCommand *Logged(uint16_t Code, TSocketPtr On) {
    auto *C = new TProbeCommand(std::move(On), Code);
    C->GUICallback = [this, Code] {
      EXPECT_TRUE(Gui.InGuiThread());
      auto Mine = CommandThread->TakeCurrentCommand<TProbeCommand>();
      ASSERT_NE(Mine, nullptr);
      std::string Entry = std::to_string(Code) + ":" + Mine->Answer + ":" +
                          (Mine->CommandResult() ? "ok" : "failed");
      Mine.reset(); // freed before the test can see the entry
      Log.Add(Entry);
    };
    return C;
  }
  // QueueCommand is called from inside the GUI thread.
  void Queue(TKVXCommand *C) {
    Gui.Run([C] { CommandThread->QueueCommand(C); });
  }

  FakeController Peer;
  test::TestGuiThread Gui;
  TSocketPtr Socket;
  HandlerLog Log;
};

TEST_F(CommandThreadTest, HandlerRunsInTheGuiThreadAndOwnsItsCommand) {
  std::atomic<int> Destroyed{0};
  Peer.On(Request(2), Answer("pages"));
  auto *C = Logged(2, Socket);
  C->Destroyed = &Destroyed;
  Queue(C);
  ASSERT_TRUE(Log.WaitFor(1));
  EXPECT_EQ(Log.Entries()[0], "2:pages:ok");
  // Destroyed can be checked as soon as the entry appears only because Logged frees the command
  // before it adds the entry.
  EXPECT_EQ(Destroyed.load(), 1);
}

TEST_F(CommandThreadTest, CommandWithoutConnectionIsStillHandedBack) {
  Queue(Logged(5, nullptr));
  // A socket left from a failed connect attempt counts as closed.
  Queue(Logged(6, std::make_shared<kvx::TcpClient>()));
  auto Closed = std::make_shared<kvx::TcpClient>();
  ASSERT_TRUE(Closed->Connect("127.0.0.1", Peer.PortText(), 2000));
  Closed->CloseSocket();
  Queue(Logged(7, Closed));
  ASSERT_TRUE(Log.WaitFor(3));
  // With no usable connection each command fails with an empty answer. Its handler still runs, in
  // queue order, and nothing reaches the peer.
  EXPECT_EQ(Log.Entries(), (std::vector<std::string>{"5::failed", "6::failed", "7::failed"}));
  EXPECT_EQ(Peer.Received(), "");
}

TEST_F(CommandThreadTest, NextRequestWaitsUntilTheHandlerBeforeReturned) {
  std::mutex Lock;
  std::condition_variable Opened;
  bool Open = false, InHandler = false;
  Peer.On(Request(1), Answer("first")).On(Request(2), Answer("second"));
  auto *First = new TProbeCommand(Socket, 1);
  First->GUICallback = [&] {
    // Like a modal dialog in a reply handler: nothing else may go out meanwhile.
    std::unique_lock<std::mutex> G(Lock);
    InHandler = true;
    Opened.notify_all();
    Opened.wait(G, [&] { return Open; });
  };
  // Both queued in one GUI call: once the first handler runs, the GUI thread is busy.
  Gui.Run([&] {
    CommandThread->QueueCommand(First);
    CommandThread->QueueCommand(Logged(2, Socket));
  });
  {
    std::unique_lock<std::mutex> G(Lock);
    ASSERT_TRUE(Opened.wait_for(G, std::chrono::seconds(5), [&] { return InHandler; }));
  }
  // The pause gives the command thread time to send request 2 if it did not wait. The peer must
  // still have seen request 1 only.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Peer.Received(), Request(1));
  {
    std::lock_guard<std::mutex> G(Lock);
    Open = true;
  }
  Opened.notify_all();
  ASSERT_TRUE(Log.WaitFor(1));
  EXPECT_EQ(Peer.Received(), Request(1) + Request(2));
}

TEST_F(CommandThreadTest, CommandQueuedByAHandlerRunsAfterThoseAlreadyQueued) {
  Peer.On(Request(1), Answer("a")).On(Request(2), Answer("b")).On(Request(3), Answer("c"));
  auto *First = new TProbeCommand(Socket, 1);
  First->GUICallback = [this] {
    auto Mine = CommandThread->TakeCurrentCommand<TProbeCommand>();
    // Command 3 is queued while command 2 is already waiting, so it must run after 2 even though
    // 1's handler queued it. 1's own entry comes first because that handler logs before it
    // returns.
    CommandThread->QueueCommand(Logged(3, Socket));
    Log.Add("1:" + Mine->Answer + ":handler returns");
  };
  Gui.Run([&] {
    CommandThread->QueueCommand(First);
    CommandThread->QueueCommand(Logged(2, Socket));
  });
  ASSERT_TRUE(Log.WaitFor(3));
  EXPECT_EQ(Log.Entries(),
            (std::vector<std::string>{"1:a:handler returns", "2:b:ok", "3:c:ok"}));
}

TEST_F(CommandThreadTest, ManyCommandsQueuedDuringASlowReplyAllRunOnceInOrder) {
  // The gate holds the first reply back until everything else is queued, and
  // proves QueueCommand does not wait for the command thread.
  Peer.Expect(Request(100)).Gate().Reply(Answer("slow"));
  const int Count = 60;
  for (int I = 0; I < Count; ++I)
    Peer.On(Request(static_cast<uint16_t>(I)), Answer(std::to_string(I)));
  Queue(Logged(100, Socket));
  // Waits until request 100 has fully arrived, so the slow command is in flight before the 60
  // others are queued.
  ASSERT_TRUE(Peer.WaitReceived(Request(100).size()));
  for (int I = 0; I < Count; ++I)
    Queue(Logged(static_cast<uint16_t>(I), Socket));
  Peer.Release();
  // 61 entries are expected, the slow command plus 60, with up to 10 s allowed.
  ASSERT_TRUE(Log.WaitFor(Count + 1, 10000));
  auto Entries = Log.Entries();
  ASSERT_EQ(Entries.size(), static_cast<std::size_t>(Count + 1));
  EXPECT_EQ(Entries[0], "100:slow:ok");
  for (int I = 0; I < Count; ++I)
    EXPECT_EQ(Entries[I + 1], std::to_string(I) + ":" + std::to_string(I) + ":ok");
}

TEST_F(CommandThreadTest, ExceptionInAReplyFailsThatCommandOnlyAndThreadGoesOn) {
  Peer.Expect(Request(4));
  auto *Throwing = Logged(4, Socket);
  Throwing->ThrowInReply = true;
  Queue(Throwing);
  // A socketless command queued after the throwing one shows that the thread keeps running after
  // the exception.
  Queue(Logged(9, nullptr));
  ASSERT_TRUE(Log.WaitFor(2));
  EXPECT_EQ(Log.Entries(), (std::vector<std::string>{"4::failed", "9::failed"}));
  EXPECT_TRUE(Socket->Unusable()); // half-read reply: the stream is out of step
}

TEST_F(CommandThreadTest, CommandWithoutCallbackOrNotTakenIsFreedByTheThread) {
  std::atomic<int> Destroyed{0};
  auto *Silent = new TProbeCommand(nullptr, 1);
  Silent->Destroyed = &Destroyed;
  auto *Untaken = new TProbeCommand(nullptr, 2);
  Untaken->Destroyed = &Destroyed;
  Untaken->GUICallback = [this] { Log.Add("untaken"); };
  Queue(Silent);
  Queue(Untaken);
  Queue(Logged(3, nullptr));
  // The two entries come from Untaken's handler and from command 3. Command 3 is handed back after
  // the other two, so by then Silent and Untaken have both been freed. That makes the count 2,
  // since Logged(3) has no counter.
  ASSERT_TRUE(Log.WaitFor(2));
  EXPECT_EQ(Destroyed.load(), 2);
}

TEST_F(CommandThreadTest, ProgressReachesTheGuiThreadBeforeTheReplyHandler) {
  class TSteps : public TProbeCommand {
  public:
    using TProbeCommand::TProbeCommand;
    // ReadReply reads nothing from the peer and reports three steps. The log order then shows that
    // each progress call reaches the GUI thread before the reply handler runs.
    bool ReadReply() override {
      for (const char *Step : {"1", "2", "3"})
        ReportProgress(Step, CommandThread);
      return true;
    }
  };
  Peer.Expect(Request(32));
  auto *C = new TSteps(Socket, 32);
  C->ProgressFunction = [this] {
    EXPECT_TRUE(Gui.InGuiThread());
    // ProgressValue is read through CurrentCommand while in the GUI thread, so it must already
    // hold the step being reported.
    Log.Add("progress " + CommandThread->CurrentCommand()->ProgressValue);
  };
  C->GUICallback = [this] {
    CommandThread->TakeCurrentCommand<TSteps>();
    Log.Add("done");
  };
  Queue(C);
  ASSERT_TRUE(Log.WaitFor(4));
  EXPECT_EQ(Log.Entries(),
            (std::vector<std::string>{"progress 1", "progress 2", "progress 3", "done"}));
}

} // namespace
