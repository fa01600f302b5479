/*
 * Checks the platform dialog layer under a real GTK toolkit. Exceptions that escape signal
 * handlers must become error boxes while the program keeps running. A test's answerer stands in
 * for every kind of box and records each request. Without an answerer, a real GTK message box runs
 * its own loop and can be answered from an idle callback. ProcessMessages must run waiting events
 * from inside a handler.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "support/guitest.h"

namespace {

class Dialogs : public ::testing::Test {
protected:
  // The toolkit is set up and the exception handler installed once for the whole suite, before any
  // test runs, because every test here depends on both.
  static void SetUpTestSuite() {
    test::InitToolkit();
    kvx::InstallApplicationExceptionHandler();
  }
};

TEST_F(Dialogs, ExceptionsInHandlersShowTheErrorBoxAndTheProgramGoesOn) {
  test::DialogAnswers Boxes;
  Gtk::Button Button;
  int Step = 0;
  Button.signal_clicked().connect([&] {
    ++Step;
    if (Step == 1)
      throw std::runtime_error("Unable to read the font file");
    if (Step == 2)
      kvx::StrToInt("Index");
    if (Step == 3)
      throw 42;
  });
  // Clicks 1 to 3 each throw a different kind of exception: a standard exception, a failed
  // conversion, and a plain int. Click 4 throws nothing, so Step reaching 4 shows that each click
  // returned normally after its box.
  for (int I = 0; I < 4; ++I)
    Button.clicked();
  EXPECT_EQ(Step, 4);
  ASSERT_EQ(Boxes.Seen.size(), 3u);
  for (auto &R : Boxes.Seen)
    EXPECT_EQ(R.Kind, kvx::TDialogKind::Error);
  // A thrown value that is not an exception carries no text of its own, so its box shows a generic
  // text.
  std::vector<std::string> Want = {"Unable to read the font file",
                                   "\"Index\" is an invalid integer", "Unexpected error"};
  EXPECT_EQ(Boxes.Texts(), Want);
}

TEST_F(Dialogs, BoxesAreAnsweredByTheTest) {
  test::DialogAnswers Boxes;
  // Answers are used in order by every box, the plain message included: ShowMessage takes the
  // first true, so the false goes to the Yes/No box.
  Boxes.Answers = {true, false, true, true, false};
  Boxes.InputTexts = {"rpm.xmg"};
  kvx::ShowMessage("Font sent successfully.");
  EXPECT_FALSE(kvx::ConfirmYesNo("Delete Page", "Are you sure you want to delete page "));
  EXPECT_TRUE(kvx::ConfirmOkCancel("Confirm", "Start logging?"));
  std::string Name = "default.xmg";
  EXPECT_TRUE(kvx::InputQuery("Export to SD card as", "c:\\exports\\", Name));
  EXPECT_EQ(Name, "rpm.xmg");
  std::string Kept = "kept";
  // This box is answered false, so the variable keeps its preset; no input text was queued for it
  // anyway.
  EXPECT_FALSE(kvx::InputQuery("Import from SD card", "c:\\exports\\", Kept));
  EXPECT_EQ(Kept, "kept");
  ASSERT_EQ(Boxes.Seen.size(), 5u);
  EXPECT_EQ(Boxes.Seen[0].Kind, kvx::TDialogKind::Message);
  EXPECT_EQ(Boxes.Seen[1].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Boxes.Seen[1].Caption, "Delete Page");
  EXPECT_EQ(Boxes.Seen[2].Caption, "Confirm");
  EXPECT_EQ(Boxes.Seen[3].Caption, "Export to SD card as");
  // For an input box, the prompt is recorded as Text and the returned string as Value.
  EXPECT_EQ(Boxes.Seen[3].Text, "c:\\exports\\");
  EXPECT_EQ(Boxes.Seen[3].Value, "rpm.xmg");
}

// Without an answerer the real GTK box runs; a test can still answer it.
TEST_F(Dialogs, RealBoxesRunTheirOwnLoop) {
  struct Case {
    int Response;
    bool Expected;
  } Cases[] = {{Gtk::RESPONSE_YES, true}, {Gtk::RESPONSE_NO, false}};
  for (auto &C : Cases) {
    std::string Shown;
    // The idle callback runs inside the box's own loop. It returns true, staying connected, until
    // a visible message dialog exists; then it answers that dialog and returns false to
    // disconnect.
    Glib::signal_idle().connect([&] {
      for (auto *W : Gtk::Window::list_toplevels()) {
        auto *Box = dynamic_cast<Gtk::MessageDialog *>(W);
        if (Box && Box->get_visible()) {
          Shown = Box->get_title();
          Box->response(C.Response);
          return false;
        }
      }
      return true;
    });
    // The GTK response becomes the result: YES gives true and NO gives false.
    EXPECT_EQ(kvx::ConfirmYesNo("Confirm", "Close without saving?"), C.Expected);
    EXPECT_EQ(Shown, "Confirm");
  }
}

// A test's answer comes from inside the real box's loop, with the box on
// screen; what waits in the loop runs first, so a box that it opens (as a
// reply handler does) is answered before the one under it.
TEST_F(Dialogs, TheAnswererAnswersTheRealBoxFromInsideItsLoop) {
  std::vector<std::string> Log;
  kvx::SetDialogAnswerer([&](kvx::TDialogRequest &R) {
    int Up = 0;
    for (auto *W : Gtk::Window::list_toplevels()) {
      auto *Box = dynamic_cast<Gtk::MessageDialog *>(W);
      if (Box && Box->get_mapped())
        ++Up;
    }
    Log.push_back(R.Text + " with " + std::to_string(Up) + " up");
    return R.Text == "outer";
  });
  // Queued before the outer box opens, this callback runs inside the outer box's loop, so the
  // inner box is asked while the outer one is still mapped.
  Glib::signal_idle().connect_once([&] {
    EXPECT_FALSE(kvx::ConfirmYesNo("inner"));
  });
  EXPECT_TRUE(kvx::ConfirmYesNo("outer"));
  // Removes the answerer so later tests get real boxes or their own answerer.
  kvx::SetDialogAnswerer(nullptr);
  // The inner box is logged first, with two boxes mapped, so it was answered before the box under
  // it.
  EXPECT_EQ(Log, (std::vector<std::string>{"inner with 2 up", "outer with 1 up"}));
}

TEST_F(Dialogs, ProcessMessagesRunsWaitingEventsInsideAHandler) {
  Gtk::Button Button;
  bool IdleRan = false, SeenInsideHandler = false;
  Button.signal_clicked().connect([&] {
    Glib::signal_idle().connect_once([&] { IdleRan = true; });
    // ProcessMessages runs the idle callback queued just above before it returns, so IdleRan is
    // already true when it is read inside the handler.
    kvx::ProcessMessages();
    SeenInsideHandler = IdleRan;
  });
  Button.clicked();
  EXPECT_TRUE(SeenInsideHandler);
}

} // namespace
