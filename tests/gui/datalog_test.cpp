/*
 * GUI tests for the Data Logging rows window, driven against a scripted peer that replies to each
 * request the window sends. Each test presses buttons, clicks list rows or types keys, then checks
 * the two lists, the labels, the dialogs raised and the exact bytes that reached the peer. The
 * fixture records information boxes in Messages and answers questions from the Answers queue. Sent
 * grows step by step with every request a test expects, in sending order, and ExpectSent compares
 * it with the peer's whole received stream. Open scripts the three load replies, presses the main
 * window's button and waits until the window is usable.
 */
#include "appfixture.h"

#include <gdk/gdkkeysyms.h>

#include "app/datalogsettings.h"

namespace {

using test::AppFixture;
using test::Bytes;
using test::PumpUntil;
using test::Wire;

// Setting request with code 47 and flag 1, naming section "datalog" and key "attributes" with an
// empty value; SettingWrite differs only in flag 0 and carrying the value to store.
Bytes SettingRead() { return Wire().U16(47).U8(1).Str("datalog").Str("attributes").Str(""); }
Bytes SettingWrite(const std::string &Value) {
  return Wire().U16(47).U8(0).Str("datalog").Str("attributes").Str(Value);
}
// The reply carries the stored text and then a status byte; the failed-read test passes status 1,
// and with it the window keeps its old logged list.
Bytes SettingReply(const std::string &Value, uint8_t Status = 0) {
  return Wire().Str(Value).U8(Status);
}
Bytes LoggingRequest(uint8_t Mode) { return Wire().U16(58).U8(Mode); }
// A state byte, a file name and a trailing zero byte; the tests read state 1 as logging, and
// StopReply is the same reply without the file name.
Bytes LoggingReply(uint8_t State, const std::string &File = "") {
  return Wire().U8(State).Str(File).U8(0);
}
Bytes StopReply(uint8_t State) { return Wire().U8(State).U8(0); }
Bytes AttributesRequest() { return Wire().U16(52); }
// Each name is followed by a description, and an empty name with "<END>" closes the list before
// the status byte; for {"RPM"} the bytes are "RPM", "what RPM is", "", "<END>", 0.
Bytes AttributesReply(const std::vector<std::string> &Names, uint8_t Status = 0) {
  Wire W;
  for (auto &N : Names)
    W.Str(N).Str("what " + N + " is");
  return W.Str("").Str("<END>").U8(Status);
}

// The controller's default names; their order is the order the left list is expected to show.
const std::vector<std::string> Attributes = {"RPM", "speed", "MAP", "TPS", "Boost"};

class DatalogWindow : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Information boxes are recorded in Messages, questions in Asked with the queued answers.
    kvx::SetDialogAnswerer([this](kvx::TDialogRequest &R) {
      if (R.Kind == kvx::TDialogKind::Message) {
        Messages.push_back(R.Text);
        return true;
      }
      Asked.push_back(R);
      // An empty queue answers yes, so tests that never fill Answers get Yes or OK to every
      // question; each question takes one queued answer.
      bool Answer = Answers.empty() || Answers.front();
      if (!Answers.empty())
        Answers.pop_front();
      return Answer;
    });
    Start();
    ConnectToPeer();
    // Sent starts with what connecting already sent, so every later ExpectSent checks the whole
    // stream from the first byte.
    Sent = Peer.Received();
  }

  // Scripts the three replies of a show.
  void ScriptShow(const std::string &Setting, const std::vector<std::string> &Names,
                  Bytes Logging = LoggingReply(0)) {
    // Replies are keyed by the request bytes; Sent gets them in the order the window is expected
    // to send: setting, logging query, attribute list.
    Peer.On(SettingRead(), SettingReply(Setting))
        .On(LoggingRequest(0), Logging)
        .On(AttributesRequest(), AttributesReply(Names));
    Sent += SettingRead() + LoggingRequest(0) + AttributesRequest();
  }

  // "Data Logging..." with the controller answering Setting, Names and Logging.
  void Open(const std::string &Setting, const std::vector<std::string> &Names = Attributes,
            Bytes Logging = LoggingReply(0)) {
    ScriptShow(Setting, Names, Logging);
    ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
    // Both buttons are awaited: the failed-setting test shows Add staying off without a good
    // setting reply, and the logging button waits for the logging reply.
    ASSERT_TRUE(PumpUntil([] {
      return DatalogForm->AddButton->get_sensitive() &&
             DatalogForm->LoggingControlButton->get_sensitive();
    }));
    // Checks that every scripted reply was used, so a request the window skipped fails here.
    ASSERT_TRUE(Peer.WaitDone());
    test::PumpFor(50); // laid out, so rows can be clicked
  }

  std::vector<std::string> Available() { return DatalogForm->AvailableAttributesList.Items(); }
  std::vector<std::string> Logged() { return DatalogForm->SelectedAttributesList.Items(); }

  // Rows count from 0 in the list as shown, and the click lands on column 0.
  void ClickAvailable(int Row, bool Double = false) {
    test::ClickTreeRow(DatalogForm->AvailableAttributesList.View(), Row, 0, Double);
  }
  void ClickLogged(int Row, bool Double = false) {
    test::ClickTreeRow(DatalogForm->SelectedAttributesList.View(), Row, 0, Double);
  }

  // Types Text into the filter box key by key, as a user does.
  void TypeFilter(const std::string &Text) {
    Gtk::Entry &Entry = *DatalogForm->filter;
    Entry.grab_focus();
    for (char C : Text) {
      for (GdkEventType Type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *E = gdk_event_new(Type);
        // The window is referenced and the string duplicated because gdk_event_free releases both
        // with the event.
        E->key.window = GDK_WINDOW(g_object_ref(Entry.get_window()->gobj()));
        E->key.send_event = TRUE;
        E->key.time = GDK_CURRENT_TIME;
        // The cast keeps bytes above 127 from turning into negative code points.
        E->key.keyval = gdk_unicode_to_keyval(static_cast<unsigned char>(C));
        E->key.string = g_strndup(&C, 1);
        E->key.length = 1;
        // The event goes straight to the entry widget, and the tests read the filtered list right
        // after this returns.
        gtk_widget_event(GTK_WIDGET(Entry.gobj()), E);
        gdk_event_free(E);
      }
    }
  }

  // On a mismatch the received bytes are printed in hex.
  void ExpectSent() { EXPECT_EQ(Peer.Received(), Sent) << test::Hex(Peer.Received()); }

  // Every request expected so far, in order, including those sent while connecting.
  Bytes Sent;
  // Answers for the next questions, front first; true means Yes or OK.
  std::deque<bool> Answers;
  // Each question dialog raised, in order, with its kind, caption and text.
  std::vector<kvx::TDialogRequest> Asked;
};

TEST_F(DatalogWindow, ShowLoadsTheLoggedListTheAttributesAndTheLoggingState) {
  EXPECT_FALSE(DatalogForm->Visible());
  // State 1 with a file name, so the window opens as logging to that file.
  Open("RPM,Speed,Gone", Attributes, LoggingReply(1, "/logs/run7.csv"));
  EXPECT_TRUE(DatalogForm->Visible());
  EXPECT_EQ(DatalogForm->Caption(), "Datalog Rows");
  EXPECT_FALSE(DatalogForm->Window().get_resizable());
  // The setting, then the logging query, then the attribute list.
  ExpectSent();
  // "Speed" keeps "speed" out; "Gone" is no controller name but stays logged.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "Speed", "Gone"}));
  EXPECT_EQ(Available(), (std::vector<std::string>{"MAP", "TPS", "Boost"}));
  // After loading, nothing is selected in the left list.
  EXPECT_EQ(DatalogForm->AvailableAttributesList.ItemIndex(), -1);
  EXPECT_TRUE(DatalogForm->RemoveButton->get_sensitive());
  // Save stays off until the logged list is edited.
  EXPECT_FALSE(DatalogForm->SaveButton->get_sensitive());
  EXPECT_EQ(DatalogForm->LoggingControlButton->get_label(), "Disable logging");
  EXPECT_EQ(DatalogForm->LoggingFilenameLabel->get_text(), "Logging to /logs/run7.csv");
  EXPECT_EQ(DatalogForm->AddButton->get_label(), "Add ->");
  EXPECT_EQ(DatalogForm->RemoveButton->get_label(), "<- Remove");
  EXPECT_EQ(DatalogForm->CancelButton->get_label(), "Close");
  EXPECT_EQ(DatalogForm->Label1->get_text(), "Available Attributes");
  EXPECT_EQ(DatalogForm->Label2->get_text(), "Selected Attributes");
  EXPECT_EQ(DatalogForm->Label3->get_text(), "Filter");
  EXPECT_TRUE(Messages.empty());
}

// An empty setting gives an empty logged list, so the left list keeps the controller's full order.
TEST_F(DatalogWindow, AnEmptySettingLogsNothingAndOffersEveryAttribute) {
  Open("");
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(Available(), Attributes);
  EXPECT_EQ(DatalogForm->LoggingControlButton->get_label(), "Enable logging");
  EXPECT_EQ(DatalogForm->LoggingFilenameLabel->get_text(), "");
}

TEST_F(DatalogWindow, EditsThroughButtonsAndDoubleClicksAreSavedAsTheExactText) {
  Open("RPM,Speed,Gone");
  // A double click with no logged entry selected appends and selects nothing there.
  ClickAvailable(0, true);
  // MAP was row 0 of the left list, so the double click moves it to the end of the logged list.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "Speed", "Gone", "MAP"}));
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), -1);
  EXPECT_EQ(Available(), (std::vector<std::string>{"TPS", "Boost"}));
  EXPECT_EQ(DatalogForm->AvailableAttributesList.ItemIndex(), 0);
  EXPECT_TRUE(DatalogForm->SaveButton->get_sensitive());

  // With a logged entry selected the name goes right below it and is selected.
  ClickLogged(0);
  // The left list is now TPS, Boost, so row 1 is Boost; it goes in below logged row 0, at index 1.
  ClickAvailable(1);
  ASSERT_TRUE(test::Press(DatalogForm->AddButton));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "Boost", "Speed", "Gone", "MAP"}));
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), 1);
  EXPECT_EQ(Available(), std::vector<std::string>{"TPS"});
  EXPECT_EQ(DatalogForm->AvailableAttributesList.ItemIndex(), 0); // the last one, past the end

  // Adding the last available name leaves the left list empty with nothing selected.
  ASSERT_TRUE(test::Press(DatalogForm->AddButton));
  EXPECT_TRUE(Available().empty());
  EXPECT_EQ(DatalogForm->AvailableAttributesList.ItemIndex(), -1);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "Boost", "TPS", "Speed", "Gone", "MAP"}));
  ASSERT_TRUE(test::Press(DatalogForm->AddButton)); // nothing selected on the left: nothing happens
  EXPECT_EQ(Logged().size(), 6u);

  // TPS sat at index 2, selected when it was added; the down button moves it to 3 and the
  // selection follows it.
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton3));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "Boost", "Speed", "TPS", "Gone", "MAP"}));
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), 3);
  // Three presses bring TPS from 3 to 0; the fourth, at the top, changes nothing.
  for (int Up = 0; Up < 4; ++Up)
    ASSERT_TRUE(test::Press(DatalogForm->SpeedButton2));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"TPS", "RPM", "Boost", "Speed", "Gone", "MAP"}));
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), 0);

  // A removed name the controller does not list is in neither list afterwards.
  ClickLogged(4);
  ASSERT_TRUE(test::Press(DatalogForm->RemoveButton));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"TPS", "RPM", "Boost", "Speed", "MAP"}));
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), 4);
  EXPECT_TRUE(Available().empty());
  // A double click on the logged list removes; the name comes back on the left.
  ClickLogged(2, true);
  // Boost at index 2 leaves, and the selection stays at 2, now Speed.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"TPS", "RPM", "Speed", "MAP"}));
  EXPECT_EQ(Available(), std::vector<std::string>{"Boost"});
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), 2);

  // The saved text joins the logged names with commas and no spaces, in list order.
  Peer.On(SettingWrite("TPS,RPM,Speed,MAP"), Wire().U8(0));
  Sent += SettingWrite("TPS,RPM,Speed,MAP");
  ASSERT_TRUE(test::Press(DatalogForm->SaveButton));
  EXPECT_TRUE(DatalogForm->SaveButton->get_sensitive()); // until the reply
  ASSERT_TRUE(PumpUntil([] { return !DatalogForm->SaveButton->get_sensitive(); }));
  ExpectSent();
  EXPECT_TRUE(Messages.empty());

  // Saved: closing asks nothing.
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  EXPECT_FALSE(DatalogForm->Visible());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DatalogWindow, MovesPastTheEndsAndRemoveWithoutSelectionChangeNothing) {
  // No entry is selected after loading, so Remove and the two move buttons act on nothing.
  Open("A,B");
  ASSERT_TRUE(test::Press(DatalogForm->RemoveButton));
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton2));
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton3));
  ClickLogged(0);
  // Up on the first entry and down on the last both leave the order as it was.
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton2));
  ClickLogged(1);
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton3));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"A", "B"}));
  // Nothing changed, so Save stays off.
  EXPECT_FALSE(DatalogForm->SaveButton->get_sensitive());
}

TEST_F(DatalogWindow, SavingAnEmptyListWritesTheEmptyText) {
  Open("RPM");
  ClickLogged(0);
  ASSERT_TRUE(test::Press(DatalogForm->RemoveButton));
  // Removing the only entry leaves no selection to keep.
  EXPECT_EQ(DatalogForm->SelectedAttributesList.ItemIndex(), -1);
  Peer.On(SettingWrite(""), Wire().U8(0));
  Sent += SettingWrite("");
  ASSERT_TRUE(test::Press(DatalogForm->SaveButton));
  ASSERT_TRUE(PumpUntil([] { return !DatalogForm->SaveButton->get_sensitive(); }));
  ExpectSent();
}

TEST_F(DatalogWindow, FilterKeepsNamesHoldingTheTypedTextInAnyCase) {
  Open("RPM");
  // "p" matches speed, MAP and TPS regardless of case; RPM is logged and so not on the left at
  // all.
  TypeFilter("p");
  EXPECT_EQ(DatalogForm->filter->get_text(), "p");
  EXPECT_EQ(Available(), (std::vector<std::string>{"speed", "MAP", "TPS"}));
  TypeFilter("E");
  // "pe" now matches only speed.
  EXPECT_EQ(Available(), std::vector<std::string>{"speed"});
  // Removing a logged name that fails the filter does not show it.
  ClickLogged(0);
  ASSERT_TRUE(test::Press(DatalogForm->RemoveButton));
  EXPECT_EQ(Available(), std::vector<std::string>{"speed"});
  // This button empties the filter, and the left list comes back in controller order with RPM back
  // in place and nothing selected.
  ASSERT_TRUE(test::Press(DatalogForm->SpeedButton1));
  EXPECT_EQ(DatalogForm->filter->get_text(), "");
  EXPECT_EQ(Available(), Attributes);
  EXPECT_EQ(DatalogForm->AvailableAttributesList.ItemIndex(), -1);
}

TEST_F(DatalogWindow, RefusedSaveKeepsTheChangesAndSaysSo) {
  Open("RPM");
  ClickAvailable(0, true);
  // A nonzero status byte refuses the write.
  Peer.On(SettingWrite("RPM,speed"), Wire().U8(1));
  Sent += SettingWrite("RPM,speed");
  ASSERT_TRUE(test::Press(DatalogForm->SaveButton));
  ASSERT_TRUE(PumpUntil([this] { return !Messages.empty(); }));
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Error: Unable to update the logging list. Please try again."});
  // The changes count as unsaved after a refusal, so Save stays on.
  EXPECT_TRUE(DatalogForm->SaveButton->get_sensitive());
  EXPECT_TRUE(MainForm->Connected); // no failure of this window disconnects
  ExpectSent();

  // Still unsaved: closing asks, and No keeps the window with its changes.
  Answers = {false};
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Asked[0].Caption, "Confirm");
  EXPECT_EQ(Asked[0].Text,
            "You have unsaved changes. Are you sure you want to close without saving?");
  EXPECT_TRUE(DatalogForm->Visible());
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "speed"}));
}

TEST_F(DatalogWindow, CloseWithUnsavedChangesHidesOnYesAndTheNextShowReloads) {
  Open("RPM");
  ClickAvailable(0, true);
  // Yes lets the window hide without saving.
  Answers = {true};
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_FALSE(DatalogForm->Visible());
  // The second show reads everything again, and the list edited before closing is thrown away.
  Open("TPS,MAP");
  ExpectSent();
  EXPECT_EQ(Logged(), (std::vector<std::string>{"TPS", "MAP"}));
  EXPECT_EQ(Available(), (std::vector<std::string>{"RPM", "speed", "Boost"}));
  EXPECT_FALSE(DatalogForm->SaveButton->get_sensitive());
}

TEST_F(DatalogWindow, LoggingButtonStartsAndStops) {
  Open("RPM");
  // Mode 1 is sent when not logging; the reply's file name goes into the label.
  Peer.On(LoggingRequest(1), LoggingReply(1, "log12.csv"));
  Sent += LoggingRequest(1);
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
  ASSERT_TRUE(PumpUntil(
      [] { return DatalogForm->LoggingControlButton->get_label() == "Disable logging"; }));
  EXPECT_EQ(DatalogForm->LoggingFilenameLabel->get_text(), "Logging to log12.csv");

  // Stopping asks nothing; a state other than 1 reads as not logging.
  Peer.On(LoggingRequest(2), StopReply(2));
  Sent += LoggingRequest(2);
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
  ASSERT_TRUE(PumpUntil(
      [] { return DatalogForm->LoggingControlButton->get_label() == "Enable logging"; }));
  EXPECT_EQ(DatalogForm->LoggingFilenameLabel->get_text(), "");
  ExpectSent();
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DatalogWindow, StartingWithUnsavedChangesAsksFirst) {
  Open("RPM");
  ClickAvailable(0, true);
  // Cancel refuses the start, so no logging request follows.
  Answers = {false};
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
  test::PumpFor(100);
  ExpectSent(); // Cancel: nothing sent
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Kind, kvx::TDialogKind::OkCancel);
  EXPECT_EQ(Asked[0].Caption, "Confirm");
  EXPECT_EQ(Asked[0].Text,
            "You have unsaved changes. Are you sure you want to start logging without them?");

  // OK, and a second press before the reply sends the same mode again.
  Peer.On(LoggingRequest(1), LoggingReply(1, "a.csv")).On(LoggingRequest(1), LoggingReply(1, "a.csv"));
  Sent += LoggingRequest(1) + LoggingRequest(1);
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton)); // no reply handled yet: it asks again
  // One question from the Cancel run and one for each of the two presses.
  EXPECT_EQ(Asked.size(), 3u);
  // Handles the pending replies so the label reflects them.
  DrainCommands();
  ExpectSent();
  EXPECT_EQ(DatalogForm->LoggingControlButton->get_label(), "Disable logging");
}

TEST_F(DatalogWindow, FailedLoggingReplyKeepsTheButtonAndTheConnectionLossIsToldOnce) {
  Open("RPM", Attributes, LoggingReply(1, "x.csv"));
  // The peer closes the connection instead of replying to the stop request.
  Peer.Expect(LoggingRequest(2)).Drop();
  Sent += LoggingRequest(2);
  ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
  // The disconnect is awaited both in the main window and in the device socket being gone.
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected && !DeviceSocket; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_EQ(DatalogForm->LoggingControlButton->get_label(), "Disable logging");
  EXPECT_EQ(DatalogForm->LoggingFilenameLabel->get_text(), "Logging to x.csv");
  EXPECT_FALSE(DatalogForm->Visible()); // closed by the disconnect
  ExpectSent();
}

TEST_F(DatalogWindow, FailedSettingReadLeavesAddAndRemoveOffAndAsksForNoAttributes) {
  Open("RPM");
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  // Status 1 fails the read; no attribute request is scripted or expected after it.
  Peer.On(SettingRead(), SettingReply("", 1)).On(LoggingRequest(0), LoggingReply(0));
  Sent += SettingRead() + LoggingRequest(0);
  ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
  // Add stays off in this case, so the wait is on the logging button.
  ASSERT_TRUE(PumpUntil([] { return DatalogForm->LoggingControlButton->get_sensitive(); }));
  DrainCommands();
  ExpectSent();
  EXPECT_FALSE(DatalogForm->AddButton->get_sensitive());
  EXPECT_FALSE(DatalogForm->RemoveButton->get_sensitive());
  EXPECT_EQ(Logged(), std::vector<std::string>{"RPM"}); // as before
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DatalogWindow, FailedAttributeListKeepsTheLeftListAndEnablesAddAndRemove) {
  Open("RPM");
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  Peer.On(SettingRead(), SettingReply("RPM,MAP"))
      .On(LoggingRequest(0), LoggingReply(0))
      .On(AttributesRequest(), AttributesReply({"Other"}, 1));
  Sent += SettingRead() + LoggingRequest(0) + AttributesRequest();
  ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
  ASSERT_TRUE(PumpUntil([] { return DatalogForm->AddButton->get_sensitive(); }));
  ExpectSent();
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "MAP"}));
  // The left list from the first show stays as it was, MAP included, though MAP is now logged.
  EXPECT_EQ(Available(), (std::vector<std::string>{"speed", "MAP", "TPS", "Boost"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DatalogWindow, DoubleClicksWorkWhileAddAndRemoveWaitForTheReplies) {
  Open("RPM");
  ASSERT_TRUE(test::Press(DatalogForm->CancelButton));
  // Gate holds the setting reply back until Release, leaving the window waiting on it.
  Peer.Expect(SettingRead()).Gate().Reply(SettingReply("RPM"));
  Peer.On(LoggingRequest(0), LoggingReply(0)).On(AttributesRequest(), AttributesReply(Attributes));
  ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
  // Sent is not advanced in this test; the wait counts bytes until the setting read has arrived.
  ASSERT_TRUE(Peer.WaitReceived(Sent.size() + SettingRead().size()));
  test::PumpFor(50);
  // While the setting reply is outstanding, Add stays off, yet double clicks still edit the lists.
  EXPECT_FALSE(DatalogForm->AddButton->get_sensitive());
  ClickAvailable(0, true);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"RPM", "speed"}));
  ClickLogged(0, true);
  EXPECT_EQ(Logged(), std::vector<std::string>{"speed"});
  Peer.Release();
  ASSERT_TRUE(PumpUntil([] { return DatalogForm->AddButton->get_sensitive(); }));
  // The reply replaces the list edited meanwhile.
  EXPECT_EQ(Logged(), std::vector<std::string>{"RPM"});
}

TEST_F(DatalogWindow, DisconnectClosesTheWindowWithoutAsking) {
  Open("RPM");
  ClickAvailable(0, true);
  // The logout request is answered so the disconnect completes.
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !DatalogForm->Visible() && !MainForm->Connected; }));
  // The unsaved edit raises no question and no message on disconnect.
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DatalogWindow, Screenshot) {
  std::string Shots = test::ScreenshotDir();
  // Without the screenshot directory the test is skipped.
  if (Shots.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  Open("RPM,Boost", Attributes, LoggingReply(1, "/logs/run7.csv"));
  ClickLogged(1);
  // The main window is hidden and this one moved to the origin, so the capture shows this window
  // at a fixed place.
  MainForm->Window().hide();
  DatalogForm->Window().move(0, 0);
  EXPECT_TRUE(test::SaveScreenshot(Shots + "/datalog-rows.png"));
}

} // namespace
