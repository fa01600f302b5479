// One lost connection, one box: every window's reply handlers against a
// controller that drops the link instead of replying. The box is the
// handler's own where it ends the connection with its text, else the main
// window's; commands that run after the loss show nothing.
#include "editorsfixture.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "app/backup.h"
#include "app/CreateMapsForm.h"
#include "app/datalogsettings.h"
#include "app/timezones.h"
#include "app/vaultprog.h"

namespace {

using test::Bytes;
using test::PumpUntil;
using test::Wire;

const char *const Lost = "The connection to the server has been lost";
const char *const BackupFailed =
    "The backup may have failed to transfer one or more files. Please try again.";

Bytes SettingRead() { return Wire().U16(47).U8(1).Str("datalog").Str("attributes").Str(""); }
Bytes LoggingRequest(uint8_t Mode) { return Wire().U16(58).U8(Mode); }
Bytes ListRequest(const std::string &Directory, const std::string &Mask) {
  return Wire().U16(49).Str(Directory).Str(Mask);
}
Bytes ZoneListReply() { return Wire().Str("UTC").Str("UTC").Str("Europe/Paris").Str("<END>").U8(0); }

// The texts of the message boxes among the boxes shown.
std::vector<std::string> MessageBoxes(const std::vector<kvx::TDialogRequest> &Seen) {
  std::vector<std::string> Texts;
  for (const kvx::TDialogRequest &R : Seen)
    if (R.Kind == kvx::TDialogKind::Message)
      Texts.push_back(R.Text);
  return Texts;
}

class LostLink;

struct LossCase {
  const char *Name;
  // Brings the window up with the replies it needs, scripts the drop and
  // presses the button whose reply is lost.
  std::function<void(LostLink &)> Act;
  // The boxes shown, in order.
  std::vector<std::string> Boxes;
};

class LostLink : public test::DesignerFixture, public ::testing::WithParamInterface<LossCase> {
public:
  using DesignerFixture::D;
  using DesignerFixture::Open;
  using DesignerFixture::Seen;
  using AppFixture::Peer;

  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::remove_all(Dir + "/target", Ignored);
    DesignerFixture::TearDown();
  }

  void Tools() {
    Start();
    Connect();
  }
  void OpenDatalog() {
    Tools();
    Peer.On(SettingRead(), Wire().Str("RPM").U8(0))
        .On(LoggingRequest(0), Wire().U8(0).Str("").U8(0))
        .On(test::AttributeListRequest(), test::AttributeListReply());
    ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
    ASSERT_TRUE(PumpUntil([] {
      return DatalogForm->AddButton->get_sensitive() &&
             DatalogForm->LoggingControlButton->get_sensitive();
    }));
    ASSERT_TRUE(Peer.WaitDone());
    test::PumpFor(50); // laid out, so rows can be clicked
  }
  void RunBackup() {
    std::string Target = Dir + "/target";
    ASSERT_EQ(::mkdir(Target.c_str(), 0777), 0);
    // The screen designer opens it; here the test does.
    BackupForm->Show();
    BackupForm->FolderEdit->set_text(Target);
    ASSERT_TRUE(test::Press(BackupForm->BackupButton));
  }
  std::vector<std::string> Boxes() const { return MessageBoxes(Seen); }
};

const LossCase Cases[] = {
    {"version_check_with_the_designer_open",
     [](LostLink &T) {
       T.Open();
       T.Peer.On(test::LogoutRequest(), Wire().U8(0));
       ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
       ASSERT_TRUE(PumpUntil([] { return !DeviceSocket; }));
       T.Seen.clear();
       T.Peer.Expect(test::VersionRequest()).Drop();
       ASSERT_TRUE(test::Press(MainForm->ConnectButton));
     },
     {"Either the server you are connecting to or this application is out of date. Please make "
      "sure that both applications are from the same release. The Pi is running protocol "
      "version 0 and the  tools are on protocol version 7."}},
    {"ini_file_fetch",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(test::GetFileRequest("c:\\kvx.ini")).Drop();
       ASSERT_TRUE(test::Press(MainForm->EditIniButton));
     },
     {Lost}},
    {"ini_file_upload",
     [](LostLink &T) {
       T.Tools();
       T.Peer.On(test::GetFileRequest("c:\\config.txt"), test::FileReply("a=1\r\n"))
           .Expect(test::PutFileRequest("c:\\config.txt", "a=1\r\n"))
           .Drop();
       test::WhenModal(*ScriptEditor, [] { ScriptEditor->OKButton->clicked(); });
       ASSERT_TRUE(test::Press(MainForm->Editconfigtxtbutton));
     },
     {"Unable to upload ini file"}},
    {"timezone_list",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(Wire().U16(41).U8(0)).Drop();
       ASSERT_TRUE(test::Press(MainForm->ChooseTimezoneButton));
     },
     {Lost}},
    {"timezone_set",
     [](LostLink &T) {
       T.Tools();
       T.Peer.On(Wire().U16(41).U8(0), ZoneListReply())
           .Expect(Wire().U16(41).U8(1).Str("UTC"))
           .Drop();
       test::WhenModal(*TimezoneForm, [] { TimezoneForm->OKButton->clicked(); });
       ASSERT_TRUE(test::Press(MainForm->ChooseTimezoneButton));
     },
     {Lost}},
    {"image_vault",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(Wire().U16(42)).Drop();
       ASSERT_TRUE(test::Press(MainForm->CreateVault));
     },
     {Lost}},
    {"datalog_setting_on_show",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(SettingRead()).Drop();
       ASSERT_TRUE(test::Press(MainForm->DatalogRowsButton));
     },
     {Lost}},
    {"datalog_save",
     [](LostLink &T) {
       T.OpenDatalog();
       test::ClickTreeRow(DatalogForm->AvailableAttributesList.View(), 0);
       ASSERT_TRUE(test::Press(DatalogForm->AddButton));
       T.Peer.Expect(Wire().U16(47).U8(0).Str("datalog").Str("attributes").Str("RPM,MAP")).Drop();
       ASSERT_TRUE(test::Press(DatalogForm->SaveButton));
     },
     {Lost}},
    {"datalog_logging_button",
     [](LostLink &T) {
       T.OpenDatalog();
       T.Peer.Expect(LoggingRequest(1)).Drop();
       ASSERT_TRUE(test::Press(DatalogForm->LoggingControlButton));
     },
     {Lost}},
    // The run's own closing report follows the box of the loss.
    {"backup_listing",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(ListRequest("c:\\pagesxml", "*.xml")).Drop();
       T.RunBackup();
     },
     {Lost, BackupFailed}},
    {"backup_file",
     [](LostLink &T) {
       T.Tools();
       T.Peer.On(ListRequest("c:\\pagesxml", "*.xml"), Wire().Str("a.xml").Str("<END>").U8(0))
           .Expect(test::GetFileRequest("c:\\pagesxml\\a.xml"))
           .Drop();
       T.RunBackup();
     },
     {"Failed to get file c:\\pagesxml\\a.xml", BackupFailed}},
    {"map_tables_sent",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(test::PutFileRequest("fuelmap.bin", std::string(548, '\0'))).Drop();
       ASSERT_TRUE(test::Press(MainForm->CreateMapsButton));
       ASSERT_TRUE(test::Press(MapsForm->SendTuneButton));
     },
     {"Failed to send fuelmap.bin"}},
    {"designer_current_page",
     [](LostLink &T) {
       T.Tools();
       T.Peer.Expect(test::CurrentPageRequest()).Drop();
       ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
     },
     {"Unable to get the current page from the controller"}},
    {"designer_page_list",
     [](LostLink &T) {
       T.Tools();
       T.Peer.On(test::CurrentPageRequest(), Wire().U8(1))
           .On(test::AttributeListRequest(), test::AttributeListReply())
           .Expect(test::PageListRequest())
           .Drop();
       ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
     },
     {Lost}},
    {"add_page",
     [](LostLink &T) {
       T.Open();
       T.Peer.Expect(Wire().U16(13)).Drop();
       ASSERT_TRUE(test::Press(T.D().AddPageButton));
     },
     {"Unable to add new page"}},
    {"night_mode",
     [](LostLink &T) {
       T.Open();
       T.Peer.Expect(Wire().U16(10).Str("NIGHTMODE")).Drop();
       ASSERT_TRUE(test::Press(T.D().NightMode));
     },
     {"Unable to toggle night mode"}},
    {"definitions",
     [](LostLink &T) {
       T.Open();
       T.Peer.Expect(test::DefinitionsRequest()).Drop();
       ASSERT_TRUE(test::Press(T.D().DefinitionsButton));
     },
     {"Failed to load the definitions"}},
    {"encoder_modes",
     [](LostLink &T) {
       T.Open();
       T.Peer.Expect(test::EncoderModesRequest()).Drop();
       ASSERT_TRUE(test::Press(T.D().EncoderModesButton));
     },
     {"Failed to load the encoder modes"}},
    {"composites",
     [](LostLink &T) {
       T.Open();
       T.Peer.Expect(test::CompositeGroupsRequest(1)).Drop();
       ASSERT_TRUE(test::Press(T.D().EditCompositesButton));
     },
     {"Failed to download composite groups"}},
};

TEST_P(LostLink, ShowsOneBoxAndEndsDisconnected) {
  GetParam().Act(*this);
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected && !DeviceSocket; }));
  Settle();
  EXPECT_EQ(Boxes(), GetParam().Boxes);
  EXPECT_EQ(MainForm->Caption(), "KVX Tools");
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
  EXPECT_FALSE(MainForm->DisconnectButton->get_sensitive());
  EXPECT_FALSE(MainForm->ScreenDesignerButton->get_sensitive());
  EXPECT_FALSE(MapsForm->SendTuneButton->get_sensitive());
  EXPECT_FALSE(D().AddPageButton->get_sensitive());
  EXPECT_EQ(D().PageGrid.RowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostLink, ::testing::ValuesIn(Cases),
                         [](const auto &I) { return std::string(I.param.Name); });

// The toolkit's hand-over, except that it holds back the hand-over of one
// finished command until the test lets it go: as when the GUI thread serves
// the user's clicks before the reply handler of a command that has already
// run.
class HeldHandover : public TSynchronizer {
public:
  using TPick = std::function<bool(TKVXCommand *)>;

  // Command thread.
  void Synchronize(const std::function<void()> &Call) override {
    {
      std::unique_lock<std::mutex> Lock(FLock);
      if (FPick && FPick(CommandThread->CurrentCommand())) {
        FPick = nullptr;
        FHeld = true;
        // Bounded, so that a failed test cannot stop the thread for good.
        FChanged.wait_for(Lock, std::chrono::seconds(60), [this] { return !FHeld; });
        FHeld = false;
      }
    }
    FGui.Synchronize(Call);
  }

  // The next hand-over of a command that Pick picks waits for Release.
  void Hold(TPick Pick) {
    std::lock_guard<std::mutex> Lock(FLock);
    FPick = std::move(Pick);
  }
  bool Holding() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FHeld;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FHeld = false;
    }
    FChanged.notify_all();
  }
  void Reset() {
    Hold(nullptr);
    Release();
  }

private:
  kvx::GuiHandover FGui;
  std::mutex FLock;
  std::condition_variable FChanged;
  TPick FPick;
  bool FHeld = false;
};

struct LateCase {
  const char *Name;
  // What the user presses while the logout of the lost connection waits to
  // be handled; the command it queues still holds that connection.
  std::function<void()> Press;
};

// The link is lost, and the user connects again before the reply handler of
// a command of the lost connection has run: its failure ends nothing.
class Reconnected : public test::DesignerFixture, public ::testing::WithParamInterface<LateCase> {
protected:
  void SetUp() override {
    DesignerFixture::SetUp();
    // Made once, in the GUI thread, and kept: the command thread may use it
    // until the next test installs its own.
    static HeldHandover *Handover = new HeldHandover;
    Held = Handover;
    CommandThread->SetSynchronizer(Held);
  }
  void TearDown() override {
    Held->Reset();
    DesignerFixture::TearDown();
  }

  HeldHandover *Held = nullptr;
};

const LateCase LateCases[] = {
    {"second_disconnect", [] { ASSERT_TRUE(test::Press(MainForm->DisconnectButton)); }},
    {"reboot", [] { ASSERT_TRUE(test::Press(MainForm->RebootDevice)); }},
    {"map_tables_sent",
     [] {
       ASSERT_TRUE(test::Press(MainForm->CreateMapsButton));
       ASSERT_TRUE(test::Press(MapsForm->SendTuneButton));
     }},
};

TEST_P(Reconnected, AFailureOfTheLostConnectionLeavesTheNewOneUp) {
  Start();
  Connect();
  Seen.clear();
  // The fetch loses the link; the second connection answers its version check.
  Peer.Expect(test::GetFileRequest("c:\\kvx.ini"))
      .Drop()
      .On(test::VersionRequest(), test::VersionReply(7));
  Held->Hold([](TKVXCommand *C) { return dynamic_cast<TKVXLogoutCommand *>(C) != nullptr; });
  ASSERT_TRUE(test::Press(MainForm->EditIniButton));
  ASSERT_TRUE(PumpUntil([&] { return Held->Holding(); }));
  TSocketPtr Gone = DeviceSocket;
  ASSERT_TRUE(MainForm->Connected);

  GetParam().Press();
  // The logout is handled; the next command, queued behind it, has failed
  // and waits to be handed back while the user connects again.
  Held->Hold([](TKVXCommand *) { return true; });
  Held->Release();
  ASSERT_TRUE(PumpUntil([&] { return Held->Holding(); }));
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(MainForm->Caption(), "KVX Tools");
  ASSERT_TRUE(test::Press(MainForm->ConnectButton));
  ASSERT_TRUE(MainForm->Connected);
  TSocketPtr New = DeviceSocket;
  ASSERT_NE(New, Gone);
  Held->Release();

  ASSERT_TRUE(PumpUntil([] { return MainForm->Caption() == "KVX Tools (127.0.0.1) v2.00"; }));
  Settle();
  EXPECT_EQ(test::Hex(Peer.Received()),
            test::Hex(test::VersionRequest() + test::GetFileRequest("c:\\kvx.ini") +
                      test::VersionRequest()));
  EXPECT_EQ(Peer.Connections(), 2);
  EXPECT_EQ(DeviceSocket, New);
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_EQ(MainForm->Caption(), "KVX Tools (127.0.0.1) v2.00");
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
  EXPECT_TRUE(MainForm->DisconnectButton->get_sensitive());
  EXPECT_TRUE(MapsForm->SendTuneButton->get_sensitive());
  EXPECT_EQ(MessageBoxes(Seen), std::vector<std::string>{Lost});
}

INSTANTIATE_TEST_SUITE_P(Cases, Reconnected, ::testing::ValuesIn(LateCases),
                         [](const auto &I) { return std::string(I.param.Name); });

} // namespace
