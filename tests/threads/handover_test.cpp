// The hand-over against a bare GLib main loop run by the test's own thread,
// as the GUI thread runs it; no display needed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/guihandover.h"
#include "support/mainloop.h"

namespace {

using test::IterateUntil;

TEST(Handover, CallsFromWorkersRunInTheLoopThreadAndReturnOnlyOnceTheyRan) {
  kvx::GuiHandover H;
  const auto Loop = std::this_thread::get_id();
  constexpr int Workers = 4, Calls = 200;
  int Served = 0; // touched only in the loop thread
  std::vector<std::thread> Threads;
  std::vector<int> Failures(Workers, 0);
  for (int W = 0; W < Workers; ++W)
    Threads.emplace_back([&, W] {
      for (int I = 0; I < Calls; ++I) {
        int Seen = -1; // written by the call, read here after it returned
        bool InLoop = false;
        H.Synchronize([&] {
          InLoop = std::this_thread::get_id() == Loop;
          Seen = I;
          ++Served;
        });
        if (!InLoop || Seen != I)
          ++Failures[W];
      }
    });
  IterateUntil([&] { return Served == Workers * Calls; });
  for (auto &T : Threads)
    T.join();
  EXPECT_EQ(Failures, std::vector<int>(Workers, 0));
}

TEST(Handover, ACallIsServedByALoopThatAnotherCallRuns) {
  kvx::GuiHandover H;
  bool Outer = false, Inner = false;
  std::thread First([&] {
    H.Synchronize([&] {
      // A handler that processes pending messages while it waits.
      std::thread Second([&] { H.Synchronize([&] { Inner = true; }); });
      IterateUntil([&] { return Inner; });
      Second.join();
      Outer = true;
    });
  });
  IterateUntil([&] { return Outer; });
  First.join();
  EXPECT_TRUE(Inner);
}

TEST(Handover, ACallFromTheLoopThreadRunsDirectlyAndEscapingErrorsAreReported) {
  kvx::GuiHandover H;
  std::vector<std::string> Reported;
  kvx::GuiHandover::SetExceptionHandler([&](std::exception_ptr E) {
    try {
      std::rethrow_exception(E);
    } catch (const std::exception &X) {
      Reported.push_back(X.what());
    }
  });
  bool Ran = false;
  H.Synchronize([&] { Ran = true; });
  EXPECT_TRUE(Ran);
  H.Synchronize([] { throw std::runtime_error("direct"); });
  bool Returned = false;
  std::thread Worker([&] {
    H.Synchronize([] { throw std::runtime_error("handed over"); });
    H.Synchronize([&] { Returned = true; });
  });
  IterateUntil([&] { return Returned; });
  Worker.join();
  EXPECT_EQ(Reported, (std::vector<std::string>{"direct", "handed over"}));
  kvx::GuiHandover::SetExceptionHandler(nullptr);
}

} // namespace
