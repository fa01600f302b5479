// The whole program's windows under Xvfb, started in a temporary working
// directory whose kvxtools.ini names ports picked free for the test, with the
// fake controller as the one controller and every message box answered.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app/about.h"
#include "app/applog.h"
#include "app/commandqueue.h"
#include "designer/screendesigner.h"
#include "app/main.h"
#include "app/startup.h"
#include "app/syslog.h"
#include "platform/dialogs.h"
#include "platform/guihandover.h"
#include "platform/process.h"
#include "protocol/cmdthread.h"
#include "protocol/kvxprotocol.h"
#include "support/fakecontroller.h"
#include "support/guitest.h"
#include "support/udp.h"

namespace test {

inline Bytes VersionRequest() { return Wire().U16(0); }
inline Bytes VersionReply(uint16_t Version, const std::string &Name = "dash-1", uint8_t Id = 42) {
  return Wire().U16(Version).Str(Name).U8(1).U8(2).U32(3).U8(Id).Str("extra");
}
inline Bytes LogoutRequest() { return Wire().U16(53); }

class AppFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitToolkit(); }

  void SetUp() override {
    // The program's own port may be taken on a test machine.
    SetWebServerPortForTests(0);
    static kvx::GuiHandover *Handover = new kvx::GuiHandover;
    CommandThread->SetSynchronizer(Handover);
    // As the program does: an error escaping a handler shows the error box.
    kvx::InstallApplicationExceptionHandler();
    kvx::SetDialogAnswerer([this](kvx::TDialogRequest &R) {
      Messages.push_back(R.Text);
      return true;
    });
    kvx::SetProgramStarterForTests(
        [this](const std::vector<std::string> &Arguments) { Started.push_back(Arguments); });
    std::vector<uint16_t> Ports = FreePorts(SOCK_DGRAM, 2);
    BroadcastPort = Ports[0];
    SyslogPort = Ports[1];
    char Template[] = "/tmp/kvxguiXXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = Template;
  }

  void TearDown() override {
    if (MainForm) {
      DrainCommands();
      DestroyWindows();
    }
    DeviceSocket.reset();
    kvx::SetProgramStarterForTests(nullptr);
    kvx::SetDialogAnswerer(nullptr);
    SetReplyTimeoutScaleForTests(1.0);
    SetWebServerPortForTests(HttpPort);
    std::remove((Dir + "/kvxtools.ini").c_str());
    ::rmdir(Dir.c_str());
    for (const auto &E : Peer.Errors())
      ADD_FAILURE() << E;
  }

  // Stops the discovery's clock at now; the test moves DeviceClock itself.
  // The clock is the fixture's, so a heartbeat that runs while the windows
  // are destroyed after the test still reads a live value.
  void FreezeDeviceClock() {
    DeviceClock = std::chrono::steady_clock::now();
    UDPThread->Now = [this] { return DeviceClock; };
  }
  TDateTime DeviceClock;

  // The settings file with the test's ports; an empty value leaves its key out.
  std::string Settings(const std::string &Server = "*", const std::string &Broadcast = "*",
                       const std::string &Syslog = "*") const {
    auto Line = [](const char *Key, const std::string &Value, const std::string &Picked) {
      std::string V = Value == "*" ? Picked : Value;
      return V.empty() ? std::string() : std::string(Key) + "=" + V + "\r\n";
    };
    return "[general]\r\n" + Line("serverport", Server, Peer.PortText()) +
           Line("broadcastport", Broadcast, std::to_string(BroadcastPort)) +
           Line("syslogport", Syslog, std::to_string(SyslogPort));
  }

  // Writes kvxtools.ini (none for nullptr) and changes into its folder.
  void EnterSettingsDir(const char *IniText) {
    if (IniText) {
      FILE *F = std::fopen((Dir + "/kvxtools.ini").c_str(), "wb");
      std::fputs(IniText, F);
      std::fclose(F);
    }
    char Here[4096];
    ASSERT_NE(::getcwd(Here, sizeof Here), nullptr);
    Previous = Here;
    ASSERT_EQ(::chdir(Dir.c_str()), 0);
  }
  void LeaveSettingsDir() { ASSERT_EQ(::chdir(Previous.c_str()), 0); }

  // Creates the program's windows as the program does, reading IniText,
  // and shows the main window.
  void Start(const std::string &IniText) {
    EnterSettingsDir(IniText.c_str());
    CreateWindows();
    LeaveSettingsDir();
    MainForm->Show();
    ASSERT_TRUE(PumpUntil([] { return MainForm->ListBox1.View().get_realized(); }));
  }
  void Start() { Start(Settings()); }

  // Until every command queued so far was handed back.
  void DrainCommands() {
    bool Done = false;
    auto *C = new TKVXLogoutCommand(nullptr);
    C->GUICallback = [&] { Done = true; };
    CommandThread->QueueCommand(C);
    EXPECT_TRUE(PumpUntil([&] { return Done; }));
  }

  void Announce(const std::string &Text) { SendDatagram(BroadcastPort, Text); }
  void Notify(const std::string &Text) { SendDatagram(SyslogPort, Text); }

  std::vector<std::string> Rows() {
    return MainForm->ListBox1.Items();
  }
  bool WaitRows(std::size_t N) {
    return PumpUntil([&] { return Rows().size() == N; });
  }
  // A click on row Index of the device list, and one on its empty part.
  void ClickRow(int Index) { ClickTreeRow(MainForm->ListBox1.View(), Index); }
  void ClickBelowRows() { ClickTreeViewBelowRows(MainForm->ListBox1.View()); }

  // Lists the fake controller and connects to it with a version 7 reply.
  void ConnectToPeer() {
    Peer.On(VersionRequest(), VersionReply(7));
    Announce("127.0.0.1,dash,v1");
    ASSERT_TRUE(WaitRows(1));
    ClickRow(0);
    ASSERT_TRUE(Press(MainForm->ConnectButton));
    ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  }

  FakeController Peer;
  uint16_t BroadcastPort = 0;
  uint16_t SyslogPort = 0;
  std::string Dir, Previous;
  std::vector<std::string> Messages;
  std::vector<std::vector<std::string>> Started;
};

} // namespace test
