/*
 * Tests the designer's page-set controls: switching to a listed pages XML file, creating one,
 * saving the pages under a name, and sending the screen size and engine maps group. Each test
 * scripts the peer's replies with On or Expect, presses a designer button, then checks the bytes
 * sent, the boxes recorded in Seen and Messages, and the state of the forms. Answers and Inputs
 * set what the yes/no and text-input boxes give back, so one press can be cancelled and the next
 * given an empty name. SetUp opens the designer, so every test starts with the fixture's page set
 * loaded and no boxes counted.
 */
#include "designerfixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::Wire;

// Builds the request as a 16-bit code followed by the file name, so the expected bytes can be
// compared with what the designer writes.
Bytes SetPagesXMLRequest(const std::string &Name) { return Wire().U16(27).Str(Name); }
Bytes SaveRequest(const std::string &Name) { return Wire().U16(32).Str(Name); }
const Bytes RebootRequest = Wire().U16(28);
const Bytes Settings800 = test::SettingsRequest(800, 480, "global.pas", "start.pas", "rows.pas",
                                                "speeduino");

class DesignerPagesets : public test::DesignerFixture {
protected:
  void SetUp() override {
    DesignerFixture::SetUp();
    Open(1);
    // Boxes raised while opening would otherwise count in the tests that compare Messages exactly.
    Messages.clear();
  }
  // Picks an item of the page-set list as a user does.
  void PickPageset(int Index) {
    D().XMLList.Combo().set_active(Index);
    // The combo's change handler runs from the main loop, so the loop is pumped before the test
    // presses anything.
    PumpFor(20);
  }
  // Answers the screen size dialog once it is up.
  void AnswerScreenSize(const std::string &Width, const std::string &Height, bool Ok) {
    // Polls every 10 ms until the dialog is in its modal loop; returning true keeps the timer
    // running, false stops it after the one answer.
    Answering = Glib::signal_timeout().connect(
        [=] {
          if (!ScreenSizeForm->InModalLoop())
            return true;
          // The texts are read before being overwritten, so tests can check the size the dialog
          // was opened with, such as 800 by 480.
          ShownWidth = ScreenSizeForm->PageWidthEdit->get_text();
          ShownHeight = ScreenSizeForm->PageHeightEdit->get_text();
          ScreenSizeForm->PageWidthEdit->set_text(Width);
          ScreenSizeForm->PageHeightEdit->set_text(Height);
          test::Press(Ok ? ScreenSizeForm->Button1 : ScreenSizeForm->Button2);
          return false;
        },
        10);
  }
  void TearDown() override {
    // A timer left waiting for a dialog that never opened would otherwise fire into the next test.
    Answering.disconnect();
    DesignerFixture::TearDown();
  }

  sigc::connection Answering;
  std::string ShownWidth, ShownHeight;
};

TEST_F(DesignerPagesets, UseSelectedXmlSwitchesAndOffersTheReboot) {
  // Memo1 is later compared as exactly two lines, which shows the switch clears this earlier line.
  D().Memo1.Add("older line");
  PickPageset(0);
  // Declining the reboot box means no reboot request is sent and the connection stays up.
  Answers = {false};
  Peer.On(SetPagesXMLRequest("Race.xml"), test::Status());
  ASSERT_TRUE(test::Press(D().UseXML));
  ExpectSent(SetPagesXMLRequest("Race.xml"));
  EXPECT_EQ(D().Memo1.Text(),
            "XML Pages has been updated to use Race.xml\nReboot required to put into effect.");
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Seen[0].Caption, "Reboot Device");
  EXPECT_EQ(Seen[0].Text, "Do you want to reboot the device now to use the selected XML file?");
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(DesignerPagesets, TypedNameThatIsNoItemIsNotUsed) {
  D().XMLList.Entry().set_text("other.xml");
  PumpFor(20);
  // A typed name that matches no item leaves ItemIndex at -1, and UseXML then sends nothing.
  EXPECT_EQ(D().XMLList.ItemIndex(), -1);
  EXPECT_EQ(D().XMLList.Text(), "other.xml");
  ASSERT_TRUE(test::Press(D().UseXML));
  ExpectNothingSent();
}

TEST_F(DesignerPagesets, RebootLeavesTheToolkitDisconnectedWithNoDevices) {
  Inputs = {"fresh.xml"};
  Peer.On(SetPagesXMLRequest("fresh.xml"), test::Status())
      .On(RebootRequest, test::Status())
      .On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(D().NewPagesetButton));
  // With no queued answer, the reboot box leads to the reboot request and then the logout, in that
  // order after the switch.
  ExpectSent(SetPagesXMLRequest("fresh.xml") + RebootRequest + test::LogoutRequest());
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Seen[0].Caption, "Enter filename");
  EXPECT_EQ(Seen[0].Text, "Filename");
  EXPECT_EQ(Seen[0].Value, "");
  EXPECT_EQ(Seen[1].Caption, "Reboot Device");
  // After the logout, the toolkit keeps no devices and no rows.
  EXPECT_TRUE(UDPThread->DeviceList().empty());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(DesignerPagesets, NewXmlCancelledOrEmptySendsNothing) {
  // The first press is cancelled at the name box, the second gets an empty name; neither may send
  // a request.
  Answers = {false};
  ASSERT_TRUE(test::Press(D().NewPagesetButton));
  Inputs = {""};
  ASSERT_TRUE(test::Press(D().NewPagesetButton));
  ExpectNothingSent();
}

TEST_F(DesignerPagesets, SwitchThatTheConnectionFailsOffersNoReboot) {
  PickPageset(1);
  // Drop closes the connection after the request, which is how a failed switch is shown.
  Peer.Expect(SetPagesXMLRequest("street.xml")).Drop();
  ASSERT_TRUE(test::Press(D().UseXML));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to switch to the chosen XML file"});
}

TEST_F(DesignerPagesets, SaveShowsEachPageAndAppendsTheNewName) {
  Inputs = {"new.xml"};
  // The first page's byte, then the rest once the test has looked.
  Peer.Expect(SaveRequest("new.xml")).Reply(Wire().U8(0)).Reply(Wire().U8(0)).Gate()
      .Reply(Wire().U8(0).U8(0).U8(0));
  ASSERT_TRUE(test::Press(D().SaveAsButton));
  // After the two bytes sent before the gate, the bar stands at 2 of its maximum of 4.
  ASSERT_TRUE(PumpUntil([] { return PageSaveForm->ProgressBar1.Position() == 2; }));
  EXPECT_TRUE(PageSaveForm->Visible());
  EXPECT_EQ(PageSaveForm->Label1->get_text(), "Saving Page:");
  EXPECT_EQ(PageSaveForm->Label2->get_text(), "*Main"); // as the grid shows it
  EXPECT_EQ(PageSaveForm->ProgressBar1.Max(), 4);
  // A second save cannot start, nor the window close, while this one runs.
  EXPECT_FALSE(D().SaveAsButton->get_sensitive());
  EXPECT_FALSE(PageSaveForm->Button1->get_sensitive());
  Peer.Release();
  ExpectSent(SaveRequest("new.xml"));
  ASSERT_TRUE(PumpUntil([] { return PageSaveForm->Button1->get_sensitive(); }));
  EXPECT_EQ(Seen[0].Caption, "Enter filename:");
  EXPECT_EQ(Seen[0].Text, "Filename");
  // The name box is filled with the list's current text, street.xml.
  EXPECT_EQ(Seen[0].Value, "street.xml");
  EXPECT_EQ(PageSaveForm->Label1->get_text(), "Saved to c:\\pagesxml\\new.xml");
  EXPECT_EQ(PageSaveForm->Label2->get_text(), "");
  EXPECT_EQ(PageSaveForm->ProgressBar1.Position(), 4);
  // The new name is added after the two names the fixture loaded.
  EXPECT_EQ(D().XMLList.Items(),
            (std::vector<std::string>{"Race.xml", "street.xml", "new.xml"}));
  std::vector<std::string> Log;
  // Only the last four memo lines are checked, one per saved page.
  for (int I = D().Memo1.Count() - 4; I < D().Memo1.Count(); ++I)
    Log.push_back(D().Memo1.Line(I));
  EXPECT_EQ(Log, (std::vector<std::string>{"Page 0 saved", "Page 1 saved", "Page 2 saved",
                                           "Page 3 saved"}));
  EXPECT_TRUE(D().SaveAsButton->get_sensitive());
  EXPECT_EQ(Messages.size(), 1u); // the name's box only

  ASSERT_TRUE(test::Press(PageSaveForm->Button1));
  EXPECT_FALSE(PageSaveForm->Visible());
}

TEST_F(DesignerPagesets, SaveUnderAListedNameDoesNotListItTwice) {
  // No Inputs are queued, so the pre-filled street.xml is used, and the list must not gain a
  // second copy of it.
  Peer.On(SaveRequest("street.xml"), Wire().U8(0).U8(0).U8(0).U8(0).U8(0));
  ASSERT_TRUE(test::Press(D().SaveAsButton));
  ExpectSent(SaveRequest("street.xml"));
  EXPECT_EQ(D().XMLList.Items(), (std::vector<std::string>{"Race.xml", "street.xml"}));
}

TEST_F(DesignerPagesets, SaveCancelledOrUnnamedSendsNothing) {
  Answers = {false};
  ASSERT_TRUE(test::Press(D().SaveAsButton));
  Inputs = {""};
  ASSERT_TRUE(test::Press(D().SaveAsButton));
  ExpectNothingSent();
  // The empty name raises this box, and the progress window never opens.
  EXPECT_EQ(Messages.back(), "Enter a filename in the box first");
  EXPECT_FALSE(PageSaveForm->Visible());
}

TEST_F(DesignerPagesets, FailedSaveIsShownInTheProgressWindow) {
  // One byte arrives and then the connection drops, partway through the save.
  Peer.Expect(SaveRequest("street.xml")).Reply(Wire().U8(0)).Drop();
  ASSERT_TRUE(test::Press(D().SaveAsButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  EXPECT_EQ(PageSaveForm->Label1->get_text(), "Unable to save the XML on the device");
  EXPECT_EQ(PageSaveForm->Label2->get_text(), "");
  // The close button is enabled again so the user can dismiss the failure.
  EXPECT_TRUE(PageSaveForm->Button1->get_sensitive());
  // The name's box, then the one of the lost connection.
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[1], "The connection to the server has been lost");
}

TEST_F(DesignerPagesets, ScreenSizeSendsTheSixSettings) {
  Peer.On(test::SettingsRequest(1024, 600, "global.pas", "start.pas", "rows.pas", "speeduino"),
          test::Status());
  AnswerScreenSize("1024", "600", true);
  ASSERT_TRUE(test::Press(D().ScreenSizeButton));
  ExpectSent(test::SettingsRequest(1024, 600, "global.pas", "start.pas", "rows.pas", "speeduino"));
  // The dialog opens with the size the fixture's settings carried.
  EXPECT_EQ(ShownWidth, "800");
  EXPECT_EQ(ShownHeight, "480");
  EXPECT_EQ(D().PageWidth, 1024);
  EXPECT_EQ(D().PageHeight, 600);
}

TEST_F(DesignerPagesets, ScreenSizeCancelledChangesNothing) {
  AnswerScreenSize("1024", "600", false);
  ASSERT_TRUE(test::Press(D().ScreenSizeButton));
  ExpectNothingSent();
  EXPECT_EQ(D().PageWidth, 800);
  EXPECT_EQ(D().PageHeight, 480);
}

TEST_F(DesignerPagesets, ScreenSizeThatIsNoNumberSendsNothing) {
  // The height holds a letter o, so it fails to parse as a number.
  AnswerScreenSize("1024", "6o0", true);
  ASSERT_TRUE(test::Press(D().ScreenSizeButton));
  // The error box is raised from the main loop, so the test waits for it before checking.
  ASSERT_TRUE(PumpUntil([&] { return !Seen.empty(); }));
  ExpectNothingSent();
  EXPECT_EQ(Seen.back().Kind, kvx::TDialogKind::Error);
  EXPECT_EQ(D().PageWidth, 1024); // stored before the height failed
  EXPECT_EQ(D().PageHeight, 480);
}

TEST_F(DesignerPagesets, LinkMapsSendsTheGroupNameAsEntered) {
  // The empty name is sent as it stands, with no check that it is non-empty.
  for (const char *Name : {"rusefi", ""}) {
    Inputs = {Name};
    Bytes Request =
        test::SettingsRequest(800, 480, "global.pas", "start.pas", "rows.pas", Name);
    Peer.On(Request, test::Status());
    ASSERT_TRUE(test::Press(D().LinkMapsButton));
    ExpectSent(Request);
    EXPECT_EQ(D().EngineMapsGroup, Name);
  }
  EXPECT_EQ(Seen[0].Caption, "Engine Maps Group Name");
  EXPECT_EQ(Seen[0].Text, "Enter the engine maps group name for this pageset.\r\n"
                          "If you change this name, you must re-send the maps:");
  EXPECT_EQ(Seen[0].Value, "speeduino");
  // Two boxes, one name box per loop pass.
  EXPECT_TRUE(Messages.size() == 2);
}

TEST_F(DesignerPagesets, LinkMapsCancelledSendsNothing) {
  Answers = {false};
  ASSERT_TRUE(test::Press(D().LinkMapsButton));
  ExpectNothingSent();
}

} // namespace
