/*
 * GUI tests that drive the main window against a scripted peer controller, covering connecting,
 * the protocol version check, disconnecting and reconnecting, commands left without an answer, and
 * connect attempts that fail. Each test first scripts the peer's replies with Peer.On or
 * Peer.Expect, then presses buttons and pumps the GUI loop until the expected state appears. The
 * Connection fixture adds helpers that compare every connection-bound control against the
 * connected or the disconnected look. FailedVersionCheck runs a single test body over each
 * FailedChecks case.
 */
#include "appfixture.h"

#include "designer/screendesigner.h"
#include "designer/scriptedit.h"

namespace {

using test::AppFixture;
using test::Bytes;
using test::Press;
using test::PumpUntil;
using test::Wire;

// The main window's controls switched with the connection (ConnectButton aside).
const char *const BoundButtons[] = {"ScreenDesignerButton", "DisconnectButton",    "RebootDevice",
                                    "ChooseTimezoneButton", "EditIniButton",       "Editconfigtxtbutton",
                                    "CreateVault",          "SoftwareUpdate",      "DatalogRowsButton",
                                    "ApplicationLogButton"};

// Fixture shared by these tests; FailedVersionCheck derives from it to add a parameter.
class Connection : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
  }

  // The connected look: the connect button is disabled, while every BoundButtons entry, the boot
  // image and maps buttons and the script editor's OK are enabled.
  void ExpectConnectedLook() {
    EXPECT_TRUE(MainForm->Connected);
    EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
    for (const char *Name : BoundButtons)
      EXPECT_TRUE(MainForm->Find<Gtk::Button>(Name)->get_sensitive()) << Name;
    EXPECT_TRUE(MainForm->PatchBootImageButton->get_sensitive());
    EXPECT_TRUE(MainForm->CreateMapsButton->get_sensitive());
    EXPECT_TRUE(ScriptEditor->OKButton->get_sensitive());
  }
  // The disconnected look: the caption falls back to the bare title, the connect button is enabled
  // again and About stays usable throughout.
  void ExpectDisconnectedLook() {
    EXPECT_FALSE(MainForm->Connected);
    EXPECT_EQ(MainForm->Caption(), "KVX Tools");
    EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
    for (const char *Name : BoundButtons)
      EXPECT_FALSE(MainForm->Find<Gtk::Button>(Name)->get_sensitive()) << Name;
    EXPECT_TRUE(MainForm->AboutButton->get_sensitive());
    EXPECT_FALSE(ScriptEditor->OKButton->get_sensitive());
  }
  // Waits for both the cleared socket and the reset caption, so that the state is not checked
  // while a disconnect is only half done.
  bool WaitDisconnected() {
    return PumpUntil([] { return !DeviceSocket && MainForm->Caption() == "KVX Tools"; });
  }

};

// Before any connection, every bound control starts disabled; afterwards the test expects device
// 42, the name dash-1 and exactly one version request sent.
TEST_F(Connection, Version7EnablesTheConnectionBoundControls) {
  Start();
  for (const char *Name : BoundButtons)
    EXPECT_FALSE(MainForm->Find<Gtk::Button>(Name)->get_sensitive()) << Name;
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive()); // until a row is clicked
  EXPECT_FALSE(ScriptEditor->OKButton->get_sensitive());
  ConnectToPeer();
  ExpectConnectedLook();
  EXPECT_EQ(MainForm->DeviceId, 42);
  EXPECT_EQ(ScreenDesigner->Memo1.Text(), "dash-1");
  EXPECT_EQ(ScreenDesigner->Caption(), "Screen Designer - Connected to dash-1");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Peer.Received(), test::VersionRequest());
}

// One malformed or mismatched answer to the version request, paired with what the check should
// report.
struct FailedCheckCase {
  const char *Name;
  Bytes Reply;
  // The reply stops short, so the check ends with a read time-out.
  bool TimesOut;
  // The value DeviceProtocolVersion must hold after the check; it is 0 when nothing was read.
  int16_t ReportedVersion;
  const char *Message;
};

// Versions 6 and 8 fall on either side of 7 and give the mismatch text with that number; an empty
// reply times out and gives the same text with 0; version 7 followed by a cut-off reply gives the
// read failure. The doubled space in "the  tools" is part of the expected text.
const FailedCheckCase FailedChecks[] = {
    {"older_controller", test::VersionReply(6), false, 6,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 6 "
     "and the  tools are on protocol version 7."},
    {"newer_controller", test::VersionReply(8), false, 8,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 8 "
     "and the  tools are on protocol version 7."},
    {"silent_controller", Bytes(), true, 0,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 0 "
     "and the  tools are on protocol version 7."},
    {"reply_stops_after_version", Wire().U16(7).Str("dash"), true, 7,
     "Unable to get the software version from the controller"},
};

class FailedVersionCheck : public Connection,
                           public ::testing::WithParamInterface<FailedCheckCase> {};

// The check disconnects by itself: its own message is the only one, also
// when a read failed and left the connection unusable.
TEST_P(FailedVersionCheck, ShowsItsMessageAndDisconnects) {
  const FailedCheckCase &C = GetParam();
  // Shortens the reply time-out before Start, so the two time-out cases finish quickly.
  if (C.TimesOut)
    SetReplyTimeoutScaleForTests(0.05);
  Start();
  Peer.On(test::VersionRequest(), C.Reply);
  // Announces a device, waits for its row and selects it, since the connect button stays disabled
  // until a row is chosen.
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  Press(MainForm->ConnectButton);
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Messages, std::vector<std::string>{C.Message});
  EXPECT_EQ(MainForm->DeviceProtocolVersion, C.ReportedVersion);
  ExpectDisconnectedLook();
  EXPECT_EQ(ScreenDesigner->Memo1.Text(), "");
  EXPECT_EQ(MainForm->DeviceId, 0);
  // The check closed the socket itself, without the test pressing Disconnect.
  EXPECT_TRUE(Peer.PeerClosed());
  // The rest of a reply in another layout may still be on the wire: no logout goes out.
  EXPECT_EQ(Peer.Received(), test::VersionRequest());
}

// Names each instance after its Name field, so a failure shows which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, FailedVersionCheck, ::testing::ValuesIn(FailedChecks),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(Connection, DisconnectSendsTheLogoutAndClosesTheConnection) {
  Start();
  ConnectToPeer();
  // Puts a line in the syslog memo so that the disconnect can be shown to clear it.
  SyslogForm->Memo1.Add("script said");
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  Press(MainForm->DisconnectButton);
  // The press only queues the logout; the state changes once its reply is handled.
  EXPECT_TRUE(MainForm->Connected); // until the logout's reply
  ASSERT_TRUE(WaitDisconnected());
  ExpectDisconnectedLook();
  EXPECT_TRUE(Peer.PeerClosed());
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::LogoutRequest());
  EXPECT_EQ(SyslogForm->Memo1.Text(), "");
  EXPECT_EQ(MainForm->DeviceId, 42); // kept after a disconnect
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, ConnectWorksAgainAfterADisconnect) {
  Start();
  ConnectToPeer();
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  Press(MainForm->DisconnectButton);
  ASSERT_TRUE(WaitDisconnected());
  ASSERT_TRUE(Peer.PeerClosed());
  // The second connection answers with a different name, so the designer memo collects both names
  // in order.
  Peer.On(test::VersionRequest(), test::VersionReply(7, "dash-2"));
  Press(MainForm->ConnectButton);
  // Once the version reply is handled, the caption names the host and shows v2.00.
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  ExpectConnectedLook();
  EXPECT_EQ(Peer.Connections(), 2);
  EXPECT_EQ(ScreenDesigner->Memo1.Text(), "dash-1\ndash-2");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, UnansweredLogoutStillEndsTheConnection) {
  SetReplyTimeoutScaleForTests(0.05);
  Start();
  ConnectToPeer();
  // Expect scripts no reply, so the logout times out under the scaled time-out; the connection
  // must still end without a message.
  Peer.Expect(test::LogoutRequest());
  Press(MainForm->DisconnectButton);
  ASSERT_TRUE(WaitDisconnected());
  ExpectDisconnectedLook();
  EXPECT_TRUE(Peer.PeerClosed());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, TwoDisconnectsInARowSendOneLogout) {
  Start();
  ConnectToPeer();
  // Gate holds the logout's reply until Release, which leaves time for a second press while the
  // first logout is still pending.
  Peer.Expect(test::LogoutRequest()).Gate().Reply(Wire().U8(0));
  Press(MainForm->DisconnectButton);
  Press(MainForm->DisconnectButton); // still enabled until the logout's reply
  Peer.Release();
  DrainCommands();
  ExpectDisconnectedLook();
  EXPECT_EQ(DeviceSocket, nullptr);
  // Only one logout reaches the wire even though Disconnect was pressed twice.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::LogoutRequest());
  EXPECT_TRUE(Messages.empty());
}

// Other windows disconnect with no button: with no connection the
// disconnected state is set at once.
TEST_F(Connection, DisconnectWithoutConnectionSetsTheDisconnectedStateAtOnce) {
  Start();
  SyslogForm->Memo1.Add("script said");
  // Called directly, as other windows do, with no connection open.
  MainForm->DisconnectButtonClick();
  ExpectDisconnectedLook(); // the connect button too, with no row selected
  EXPECT_EQ(SyslogForm->Memo1.Text(), "");
}

TEST_F(Connection, QueuedCommandsRunBeforeTheLogout) {
  Start();
  ConnectToPeer();
  // Scripts command 51 and the logout in the order the application must send them.
  Peer.On(Wire().U16(51).U8(1), Wire().U8(0)).On(test::LogoutRequest(), Wire().U8(0));
  Press(MainForm->ApplicationLogButton);
  Press(MainForm->DisconnectButton);
  ASSERT_TRUE(WaitDisconnected());
  // The application log window opens on command 51's reply and is closed again by the disconnect.
  EXPECT_FALSE(AppLogForm->Visible()); // opened by the reply, closed by the disconnect
  EXPECT_EQ(Peer.Received(),
            test::VersionRequest() + Wire().U16(51).U8(1).bytes() + test::LogoutRequest());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, ALateLogoutOfAnEarlierConnectionLeavesTheNewOneAlone) {
  Start();
  ConnectToPeer();
  // Keeps the first socket, so that a late logout can be aimed at it after reconnecting.
  TSocketPtr Earlier = DeviceSocket;
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  Press(MainForm->DisconnectButton);
  ASSERT_TRUE(WaitDisconnected());
  Peer.On(test::VersionRequest(), test::VersionReply(7));
  Press(MainForm->ConnectButton);
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  TSocketPtr Now = DeviceSocket;

  // A second logout of the first connection, handed back only now.
  bool Handled = false;
  // Sends a logout on the old socket, and its handler runs LogoutDone as a real logout reply
  // would; it must leave the new connection untouched.
  SendCommand(std::make_unique<TKVXLogoutCommand>(Earlier), [&] {
    MainForm->LogoutDone();
    Handled = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return Handled; }));
  EXPECT_EQ(DeviceSocket, Now);
  EXPECT_FALSE(Now->Closed());
  ExpectConnectedLook();
  EXPECT_EQ(MainForm->Caption(), "KVX Tools (127.0.0.1) v2.00");
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::LogoutRequest() + test::VersionRequest());
}

// A reply read that fails leaves the stream out of step: the connection must
// not look connected while every later command silently sends nothing.
TEST_F(Connection, ACommandWithoutAnswerEndsTheConnectionWithOneMessage) {
  Start();
  ConnectToPeer();
  Peer.Expect(Wire().U16(51).U8(1)); // and no answer
  SetReplyTimeoutScaleForTests(0.05);
  Press(MainForm->ApplicationLogButton);
  ASSERT_TRUE(WaitDisconnected());
  SetReplyTimeoutScaleForTests(1.0);
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  ExpectDisconnectedLook();
  EXPECT_FALSE(AppLogForm->Visible());
  EXPECT_TRUE(Peer.PeerClosed());
  // No logout goes out on a stream that is out of step.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + Wire().U16(51).U8(1).bytes());

  Peer.On(test::VersionRequest(), test::VersionReply(7));
  Press(MainForm->ConnectButton);
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  ExpectConnectedLook();
  // Reconnecting adds no message to the one shown for the loss.
  EXPECT_EQ(Messages.size(), 1u);
}

// A refusal is an answer: the stream is still in step and the connection stays.
TEST_F(Connection, ARefusedCommandKeepsTheConnection) {
  Start();
  ConnectToPeer();
  // Reply byte 1 is a refusal, yet it is still a complete answer, so the form opens and the
  // connection stays up.
  Peer.On(Wire().U16(51).U8(1), Wire().U8(1));
  Press(MainForm->ApplicationLogButton);
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Visible(); }));
  DrainCommands();
  ExpectConnectedLook();
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, RefusedConnectionShowsTheFailureOncePerClick) {
  // Nothing answers on this port, so every connect attempt is refused.
  uint16_t Closed = test::FreePort(SOCK_STREAM);
  Start(Settings(std::to_string(Closed)));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  for (int Click = 1; Click <= 2; ++Click) {
    Press(MainForm->ConnectButton);
    // The message count must equal the click count, which is one box per press.
    ASSERT_EQ(Messages.size(), static_cast<std::size_t>(Click));
    EXPECT_EQ(Messages.back(), "Failed to connect. Check the device is connected to your network.");
    EXPECT_FALSE(MainForm->Connected);
    // After a failed connect the caption keeps the version but names no host.
    EXPECT_EQ(MainForm->Caption(), "KVX Tools v2.00");
    EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
    EXPECT_FALSE(MainForm->DisconnectButton->get_sensitive());
  }
}

TEST_F(Connection, ServerPortThatIsNoNumberGivesTheConnectFailure) {
  // The port setting is not a number, so the connect fails before any connection reaches the peer.
  Start(Settings("34x6"));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  Press(MainForm->ConnectButton);
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Failed to connect. Check the device is connected to your network."});
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(Peer.Connections(), 0);
}

TEST_F(Connection, ConnectWithoutSelectedRowReleasesAnEarlierSocketOnly) {
  Start();
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  MainForm->ClearDevices.activate(); // the connect button keeps its state
  DeviceSocket = std::make_shared<kvx::TcpClient>();
  Press(MainForm->ConnectButton);
  // With no row selected the press only drops the old socket; it neither connects nor shows a
  // message.
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(Peer.Connections(), 0);
}

TEST_F(Connection, CaptionNamesTheHostConnectedToEvenWhenTheListChanges) {
  Start();
  // Holds the version reply, so the device list can change while the check is still pending.
  Peer.Expect(test::VersionRequest()).Gate().Reply(test::VersionReply(7));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  Press(MainForm->ConnectButton);
  ExpectConnectedLook(); // the version is still pending
  MainForm->ClearDevices.activate();
  Announce("localhost,other,v2");
  ASSERT_TRUE(WaitRows(1));
  ClickRow(0);
  // Selecting a row while connected must not enable the connect button again.
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive()); // connected
  Peer.Release();
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
}

} // namespace
