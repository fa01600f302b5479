/*
 * Checks the application's start state through test::AppFixture: the main window's caption, its
 * buttons with their order and enabled states, the hidden secondary windows, the About box, the
 * ports read from a settings file, and how listener threads stop when a port cannot be bound.
 * EnterSettingsDir and LeaveSettingsDir bracket every step that reads settings, and the
 * parameterized test reads them on its own form without starting listeners.
 */
#include "appfixture.h"


namespace {

using test::AppFixture;

struct ButtonCase {
  const char *Name;
  const char *Caption;
  bool EnabledAtStart;
};

// Entries follow the order of the buttons below the list box, each with its widget name, caption
// and enabled state; only three start enabled.
const ButtonCase Buttons[] = {
    {"ConnectButton", "Connect To Device", false},
    {"DisconnectButton", "Disconnect from Device", false},
    {"PatchBootImageButton", "Patch Boot Image...", true},
    {"CreateMapsButton", "Create Maps from Tune...", true},
    {"ScreenDesignerButton", "Screen Designer...", false},
    {"DatalogRowsButton", "Data Logging...", false},
    {"ChooseTimezoneButton", "Choose Timezone...", false},
    {"EditIniButton", "Edit Ini File...", false},
    {"Editconfigtxtbutton", "Edit Pi config.txt file...", false},
    {"CreateVault", "Create Image Vault...", false},
    {"RebootDevice", "Reboot Device...", false},
    {"SoftwareUpdate", "Software Update...", false},
    {"ApplicationLogButton", "Device Log...", false},
    {"AboutButton", "About...", true},
};

using Startup = AppFixture;

TEST_F(Startup, MainWindowHasItsCaptionButtonsAndStatesTopToBottom) {
  Start();
  EXPECT_EQ(MainForm->Caption(), "KVX Tools v2.00");
  EXPECT_TRUE(MainForm->IsMainWindow);
  EXPECT_FALSE(MainForm->Window().get_resizable());
  EXPECT_EQ(MainForm->Window().get_focus(), &MainForm->ListBox1.View());
  auto *Box = MainForm->Find<Gtk::VBox>("MainBox");
  std::vector<Gtk::Widget *> Children = Box->get_children();
  // The box holds the list box's parent first and then one child per table entry, hence the table
  // size plus one.
  ASSERT_EQ(Children.size(), std::size(Buttons) + 1);
  // The list box's view sits inside a wrapper, so its parent is the child of the box.
  EXPECT_EQ(Children[0], MainForm->ListBox1.View().get_parent());
  for (std::size_t I = 0; I < std::size(Buttons); ++I) {
    SCOPED_TRACE(Buttons[I].Name);
    auto *B = MainForm->Find<Gtk::Button>(Buttons[I].Name);
    EXPECT_EQ(Children[I + 1], B);
    EXPECT_EQ(B->get_label(), Buttons[I].Caption);
    EXPECT_EQ(B->get_sensitive(), Buttons[I].EnabledAtStart);
  }
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(MainForm->DeviceId, 0);
  EXPECT_EQ(MainForm->FilesDir, "");
}

TEST_F(Startup, WindowsAreCreatedHiddenWithTheirCaptions) {
  // The windows are created between EnterSettingsDir and LeaveSettingsDir without Start, and every
  // one must still be hidden.
  EnterSettingsDir(Settings().c_str());
  CreateWindows();
  LeaveSettingsDir();
  ASSERT_NE(MainForm, nullptr);
  ASSERT_NE(UDPThread, nullptr);
  EXPECT_FALSE(MainForm->Visible());
  EXPECT_FALSE(ScreenDesigner->Visible());
  EXPECT_FALSE(SyslogForm->Visible());
  EXPECT_FALSE(AppLogForm->Visible());
  EXPECT_FALSE(AboutForm->Visible());
  EXPECT_EQ(SyslogForm->Caption(), "Script information");
  EXPECT_EQ(SyslogForm->Button1->get_label(), "Clear");
  EXPECT_EQ(AppLogForm->Caption(), "Device Log");
  EXPECT_EQ(AppLogForm->Button1->get_label(), "Close");
  EXPECT_EQ(AboutForm->Caption(), "About");
  EXPECT_EQ(SyslogForm->Window().get_focus(), &SyslogForm->Memo1.View());
}

// The box is modal, so clicked() returns only after it closes; the idle callback queued beforehand
// runs inside its loop, checks what is shown and presses OK. Two rounds show the box can be opened
// again.
TEST_F(Startup, AboutBoxShowsTheVersionAndClosesWithOk) {
  Start();
  for (int Round = 0; Round < 2; ++Round) {
    bool Checked = false;
    Glib::signal_idle().connect_once([&] {
      Checked = AboutForm->Visible() && AboutForm->Label1->get_text() == "KVX Tools Version 2.00";
      AboutForm->Button1->clicked();
    });
    MainForm->AboutButton->clicked();
    // Checked is set only if the callback ran while the box was visible with the version text.
    EXPECT_TRUE(Checked);
    EXPECT_EQ(AboutForm->ModalResult, kvx::mrOK);
    EXPECT_FALSE(AboutForm->Visible());
  }
}

struct SettingsCase {
  const char *Name;
  const char *Ini; // nullptr: no settings file
  const char *Broadcast, *Server, *Syslog;
};

// The defaults 9000, 3456 and 6868 apply for a missing file, an empty one or another section;
// section and key names match regardless of case, and a value is stored as text without a check
// that it is a number.
const SettingsCase SettingsCases[] = {
    {"no_file", nullptr, "9000", "3456", "6868"},
    {"empty_file", "", "9000", "3456", "6868"},
    {"server_only", "[general]\nserverport=4000\n", "9000", "4000", "6868"},
    {"all_three", "[General]\r\nBroadcastPort=9100\r\nserverport=4001\r\nsyslogport=7000\r\n",
     "9100", "4001", "7000"},
    {"other_section", "[other]\nserverport=1\n", "9000", "3456", "6868"},
    {"text_kept_unchecked", "[general]\nserverport=abc\n", "9000", "abc", "6868"},
};

class SettingsFile : public AppFixture, public ::testing::WithParamInterface<SettingsCase> {};

// Read without starting the listeners, so no fixed port is ever bound.
TEST_P(SettingsFile, GivesThePortsOrTheirDefaults) {
  const SettingsCase &C = GetParam();
  TMainForm Form;
  EnterSettingsDir(C.Ini);
  Form.ReadSettings();
  LeaveSettingsDir();
  EXPECT_EQ(Form.BroadcastPort, C.Broadcast);
  EXPECT_EQ(Form.ServerPort, C.Server);
  EXPECT_EQ(Form.SyslogPort, C.Syslog);
}

// The generator turns each case's Name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, ::testing::ValuesIn(SettingsCases),
                         [](const auto &I) { return std::string(I.param.Name); });

// Port texts that are no usable numbers make both threads fail to bind with the same error, while
// the main window stays up and usable.
TEST_F(Startup, PortTextsThatAreNoNumbersStopOnlyTheirListeners) {
  Start(Settings("*", "abc", "-1"));
  ASSERT_TRUE(test::PumpUntil([] { return UDPThread->Finished() && SyslogForm->SysLogThread->Finished(); }));
  EXPECT_EQ(UDPThread->FatalError(), "Bind failed with error code 22");
  EXPECT_EQ(SyslogForm->SysLogThread->FatalError(), "Bind failed with error code 22");
  EXPECT_EQ(MainForm->Caption(), "KVX Tools v2.00");
  EXPECT_TRUE(MainForm->AboutButton->get_sensitive());
}

// A socket bound first on the broadcast port makes the UDP thread's bind fail; it is closed at the
// end so later tests can use the port.
TEST_F(Startup, PortTakenByAnotherProgramStopsTheListener) {
  int Holder = test::BindUdpPort(BroadcastPort);
  ASSERT_GE(Holder, 0);
  Start();
  ASSERT_TRUE(test::PumpUntil([] { return UDPThread->Finished(); }));
  EXPECT_EQ(UDPThread->FatalError(), "Bind failed with error code 98");
  ::close(Holder);
}

} // namespace
