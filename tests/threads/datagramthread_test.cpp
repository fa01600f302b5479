// The listener loop against a GLib main loop run by the test's own thread, as
// the GUI thread runs it; no display needed.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/datagramthread.h"
#include "support/mainloop.h"
#include "support/threadstate.h"
#include "support/udp.h"

namespace {

using Batches = std::vector<std::vector<std::string>>;
using test::IterateUntil;

// Records every batch it is handed.
class RecordingListener : public kvx::TDatagramThread {
public:
  explicit RecordingListener(const std::string &Port) : TDatagramThread("test listener") {
    Start(Port);
  }
  ~RecordingListener() override { Terminate(); }

  std::size_t Received() const {
    std::size_t N = 0;
    for (auto &B : Got)
      N += B.size();
    return N;
  }

  Batches Got;
  // Runs inside a dispatch, once the batch was recorded.
  std::function<void(const std::vector<std::string> &)> During;

protected:
  void Dispatch(const std::vector<std::string> &Batch) override {
    Got.push_back(Batch);
    if (During)
      During(Batch);
  }
};

struct BindCase {
  const char *Name;
  const char *Port; // "taken": a port another socket holds
  int Code;
};

const BindCase BindCases[] = {
    {"not_a_number", "abc", 22},
    {"empty", "", 22},
    {"out_of_range", "70000", 22},
    {"taken", "taken", 98},
};

class BindFailure : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindFailure, EndsTheListenerWithTheErrorCode) {
  uint16_t Held = test::FreePort(SOCK_DGRAM);
  int Holder = test::BindUdpPort(Held);
  ASSERT_GE(Holder, 0);
  std::string Port = GetParam().Port;
  RecordingListener L(Port == "taken" ? std::to_string(Held) : Port);
  EXPECT_TRUE(L.Finished());
  EXPECT_EQ(L.FatalError(), "Bind failed with error code " + std::to_string(GetParam().Code));
  L.Terminate();
  ::close(Holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindFailure, ::testing::ValuesIn(BindCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST(DatagramThread, WhatArrivesDuringADispatchWaitsInTheSocketAndComesAsTheNextBatch) {
  uint16_t Port = test::FreePort(SOCK_DGRAM);
  RecordingListener L(std::to_string(Port));
  ASSERT_EQ(L.FatalError(), "");
  std::vector<std::string> Burst;
  std::size_t Count = std::min<std::size_t>(300, kvx::TDatagramThread::MaxBatchDatagrams);
  for (std::size_t I = 0; I < Count; ++I)
    Burst.push_back("A" + std::string(4 - std::to_string(I).size(), '0') + std::to_string(I));
  long Held = -1, HeldLater = -1;
  std::vector<std::string> SeenAtTheEnd;
  L.During = [&](const std::vector<std::string> &Batch) {
    if (L.Got.size() != 1)
      return;
    // The loop waits for this dispatch.
    ASSERT_TRUE(test::SendAndWaitQueued(Port, Burst));
    Held = test::QueuedBytes(Port);
    // Time in which a reader that did not wait would empty the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HeldLater = test::QueuedBytes(Port);
    SeenAtTheEnd = Batch;
  };
  test::SendDatagram(Port, "Afirst");
  IterateUntil([&] { return L.Received() == Count + 1 || HasFatalFailure(); });
  EXPECT_GT(Held, 0);
  EXPECT_EQ(HeldLater, Held);
  EXPECT_EQ(SeenAtTheEnd, std::vector<std::string>{"Afirst"});
  EXPECT_EQ(L.Got, (Batches{{"Afirst"}, Burst}));
}

TEST(DatagramThread, AnIdleListenerSleepsUntilADatagramArrivesOrItIsStopped) {
  uint16_t Port = test::FreePort(SOCK_DGRAM);
  // A sanitizer may start a thread of its own with the first new thread.
  std::thread([] {}).join();
  auto Before = test::ThreadIds();
  RecordingListener L(std::to_string(Port));
  pid_t Loop = test::NewThread(Before, test::ThreadIds());
  ASSERT_NE(Loop, 0);
  while (!test::Sleeping(Loop))
    std::this_thread::yield();
  long Asleep = test::VoluntarySwitches(Loop);
  // A loop that polled with a time-out would wake up meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(test::VoluntarySwitches(Loop), Asleep);

  test::SendDatagram(Port, "Ahello");
  IterateUntil([&] { return L.Got.size() == 1; });
  EXPECT_EQ(L.Got, Batches{{"Ahello"}});
  // Asleep again, so it went to sleep once more after the datagram woke it.
  while (!test::Sleeping(Loop))
    std::this_thread::yield();
  EXPECT_GT(test::VoluntarySwitches(Loop), Asleep);

  L.Terminate(); // returns only once the loop woke up and ended
  EXPECT_TRUE(L.Finished());
  EXPECT_EQ(test::ThreadIds().count(Loop), 0u);
}

TEST(DatagramThread, StoppingWhileAHandOverWaitsEndsTheLoopWithoutDispatching) {
  uint16_t Port = test::FreePort(SOCK_DGRAM);
  RecordingListener L(std::to_string(Port));
  test::SendDatagram(Port, "Anobody wants this");
  // The loop has read it and waits for this thread.
  while (!g_main_context_pending(nullptr))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  L.Terminate();
  EXPECT_TRUE(L.Finished());
  EXPECT_TRUE(L.Got.empty());
}

} // namespace
