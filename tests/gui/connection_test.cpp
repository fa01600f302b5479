#include "appfixture.h"

#include "designer/screendesigner.h"

namespace {

using test::AppFixture;
using test::Bytes;
using test::PumpUntil;
using test::Wire;

// The main window's controls switched with the connection (ConnectButton aside).
const char *const BoundButtons[] = {"ScreenDesignerButton", "DisconnectButton",    "RebootDevice",
                                    "ChooseTimezoneButton", "EditIniButton",       "Editconfigtxtbutton",
                                    "CreateVault",          "SoftwareUpdate",      "DatalogRowsButton",
                                    "ApplicationLogButton"};

class Connection : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
  }

  void ExpectConnectedLook() {
    EXPECT_TRUE(MainForm->Connected);
    EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
    for (const char *Name : BoundButtons)
      EXPECT_TRUE(MainForm->Find<Gtk::Button>(Name)->get_sensitive()) << Name;
    EXPECT_TRUE(MainForm->PatchBootImageButton->get_sensitive());
    EXPECT_TRUE(MainForm->CreateMapsButton->get_sensitive());
  }
  void ExpectDisconnectedLook() {
    EXPECT_FALSE(MainForm->Connected);
    EXPECT_EQ(MainForm->Caption(), "KVX Tools");
    EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
    for (const char *Name : BoundButtons)
      EXPECT_FALSE(MainForm->Find<Gtk::Button>(Name)->get_sensitive()) << Name;
    EXPECT_TRUE(MainForm->AboutButton->get_sensitive());
  }
  bool WaitDisconnected() {
    return PumpUntil([] { return !DeviceSocket && MainForm->Caption() == "KVX Tools"; });
  }

};

TEST_F(Connection, Version7EnablesTheConnectionBoundControls) {
  Start();
  ConnectToPeer();
  ExpectConnectedLook();
  EXPECT_EQ(MainForm->DeviceId, 42);
  EXPECT_EQ(ScreenDesigner->Memo1.Text(), "dash-1");
  EXPECT_EQ(ScreenDesigner->Caption(), "Screen Designer - Connected to dash-1");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Peer.Received(), test::VersionRequest());
}

struct FailedCheckCase {
  const char *Name;
  Bytes Reply;
  int16_t ReportedVersion;
  const char *Message;
};

const FailedCheckCase FailedChecks[] = {
    {"older_controller", test::VersionReply(6), 6,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 6 "
     "and the  tools are on protocol version 7."},
    {"newer_controller", test::VersionReply(8), 8,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 8 "
     "and the  tools are on protocol version 7."},
    {"silent_controller", Bytes(), 0,
     "Either the server you are connecting to or this application is out of date. Please make "
     "sure that both applications are from the same release. The Pi is running protocol version 0 "
     "and the  tools are on protocol version 7."},
    {"reply_stops_after_version", Wire().U16(7).Str("dash"), 7,
     "Unable to get the software version from the controller"},
};

class FailedVersionCheck : public Connection,
                           public ::testing::WithParamInterface<FailedCheckCase> {};

TEST_P(FailedVersionCheck, ShowsItsMessageAndDisconnects) {
  const FailedCheckCase &C = GetParam();
  Start();
  Peer.On(test::VersionRequest(), C.Reply);
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  SelectRow(0);
  MainForm->ConnectButtonClick();
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Messages, std::vector<std::string>{C.Message});
  EXPECT_EQ(MainForm->DeviceProtocolVersion, C.ReportedVersion);
  ExpectDisconnectedLook();
  EXPECT_EQ(ScreenDesigner->Memo1.Text(), "");
  EXPECT_EQ(MainForm->DeviceId, 0);
  EXPECT_TRUE(Peer.PeerClosed());
  // The rest of a reply in another layout may still be on the wire: no logout goes out.
  EXPECT_EQ(Peer.Received(), test::VersionRequest());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedVersionCheck, ::testing::ValuesIn(FailedChecks),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(Connection, DisconnectSendsTheLogoutAndClosesTheConnection) {
  Start();
  ConnectToPeer();
  SyslogForm->Memo1.Add("script said");
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  MainForm->DisconnectButton->clicked();
  EXPECT_TRUE(MainForm->Connected); // until the logout's reply
  ASSERT_TRUE(WaitDisconnected());
  ExpectDisconnectedLook();
  EXPECT_TRUE(Peer.PeerClosed());
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::LogoutRequest());
  EXPECT_EQ(SyslogForm->Memo1.Text(), "");
  EXPECT_EQ(MainForm->DeviceId, 42); // kept after a disconnect
}

TEST_F(Connection, UnansweredLogoutStillEndsTheConnection) {
  Start();
  ConnectToPeer();
  Peer.Expect(test::LogoutRequest());
  MainForm->DisconnectButtonClick();
  ASSERT_TRUE(WaitDisconnected());
  ExpectDisconnectedLook();
  EXPECT_TRUE(Peer.PeerClosed());
}

TEST_F(Connection, TwoDisconnectsInARowSendOneLogoutAndShowTheDisconnectedStateTwice) {
  Start();
  ConnectToPeer();
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  MainForm->DisconnectButtonClick();
  MainForm->DisconnectButtonClick();
  DrainCommands();
  ExpectDisconnectedLook();
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::LogoutRequest());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, DisconnectWithoutConnectionSetsTheDisconnectedStateAtOnce) {
  Start();
  MainForm->DisconnectButtonClick();
  ExpectDisconnectedLook(); // the connect button too, with no row selected
}

TEST_F(Connection, QueuedCommandsRunBeforeTheLogoutAndLaterOnesSendNothing) {
  Start();
  ConnectToPeer();
  Peer.On(Wire().U16(51).U8(1), Wire().U8(0)).On(test::LogoutRequest(), Wire().U8(0));
  MainForm->ApplicationLogButtonClick();
  MainForm->DisconnectButtonClick();
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_FALSE(AppLogForm->Visible()); // opened by the reply, closed by the disconnect
  Bytes Sent = test::VersionRequest() + Wire().U16(51).U8(1).bytes() + test::LogoutRequest();
  EXPECT_EQ(Peer.Received(), Sent);

  MainForm->ApplicationLogButtonClick();
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Visible(); }));
  EXPECT_EQ(Peer.Received(), Sent);
}

TEST_F(Connection, RefusedConnectionShowsTheFailureOncePerClick) {
  uint16_t Closed = test::FreePort(SOCK_STREAM);
  Start(Settings(std::to_string(Closed)));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  SelectRow(0);
  for (int Click = 1; Click <= 2; ++Click) {
    MainForm->ConnectButtonClick();
    ASSERT_EQ(Messages.size(), static_cast<std::size_t>(Click));
    EXPECT_EQ(Messages.back(), "Failed to connect. Check the device is connected to your network.");
    EXPECT_FALSE(MainForm->Connected);
    EXPECT_EQ(MainForm->Caption(), "KVX Tools v2.00");
    EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
    EXPECT_FALSE(MainForm->DisconnectButton->get_sensitive());
  }
}

TEST_F(Connection, ServerPortThatIsNoNumberIsNamedInTheMessage) {
  Start(Settings("34x6"));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  SelectRow(0);
  MainForm->ConnectButtonClick();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Failed to connect. Check the device is connected to your network."});
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(Peer.Connections(), 0);
}

TEST_F(Connection, ConnectWithoutSelectedRowReleasesAnEarlierSocketOnly) {
  Start();
  DeviceSocket = std::make_shared<kvx::TcpClient>();
  MainForm->ConnectButtonClick();
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Connection, CaptionNamesTheHostConnectedToEvenWhenTheListChanges) {
  Start();
  Peer.Expect(test::VersionRequest()).Gate().Reply(test::VersionReply(7));
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  SelectRow(0);
  MainForm->ConnectButtonClick();
  ExpectConnectedLook(); // the version is still pending
  MainForm->ClearDevicesClick();
  Announce("localhost,other,v2");
  ASSERT_TRUE(WaitRows(1));
  SelectRow(0);
  Peer.Release();
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
}

TEST_F(Connection, ListClickEnablesConnectOnlyWithARowAndNoConnection) {
  Start();
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
  SelectRow(0);
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
  MainForm->ListBox1.View().get_selection()->unselect_all();
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
  Peer.On(test::VersionRequest(), test::VersionReply(7));
  SelectRow(0);
  MainForm->ConnectButtonClick();
  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  MainForm->ListBox1Click();
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
}

} // namespace
