#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/guihandover.h"
#include "support/guitest.h"

namespace {

class Handover : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::InitToolkit(); }
};

TEST_F(Handover, CallFromAWorkerIsServedInsideAModalDialog) {
  kvx::GuiHandover H;
  Gtk::Dialog Dialog("modal", true);
  std::atomic<bool> RanInGui{false};
  auto GuiThread = std::this_thread::get_id();
  std::thread Worker([&] {
    H.Synchronize([&] {
      RanInGui = std::this_thread::get_id() == GuiThread;
      Dialog.response(Gtk::RESPONSE_OK);
    });
  });
  int Response = Dialog.run(); // the worker's call ends this loop
  Worker.join();
  EXPECT_EQ(Response, Gtk::RESPONSE_OK);
  EXPECT_TRUE(RanInGui);
}

TEST_F(Handover, ACallInsideAModalLoopDoesNotHoldUpAnotherWorkersCall) {
  kvx::GuiHandover H;
  Gtk::Dialog Dialog("modal", true);
  // Ends the dialog should the second call never be served, so a fault fails
  // the test instead of hanging it.
  sigc::connection Rescue = Glib::signal_timeout().connect(
      [&] {
        Dialog.response(Gtk::RESPONSE_CANCEL);
        return false;
      },
      10000);
  int Response = 0;
  std::atomic<bool> InDialog{false};
  std::atomic<int> Finished{0};
  std::thread First([&] {
    H.Synchronize([&] {
      InDialog = true;
      Response = Dialog.run(); // a reply handler that asks the user
    });
    ++Finished;
  });
  std::thread Second([&] {
    while (!InDialog)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    H.Synchronize([&] { Dialog.response(Gtk::RESPONSE_OK); });
    ++Finished;
  });
  EXPECT_TRUE(test::PumpUntil([&] { return Finished == 2; }, 20000));
  First.join();
  Second.join();
  Rescue.disconnect();
  EXPECT_EQ(Response, Gtk::RESPONSE_OK);
}

} // namespace
