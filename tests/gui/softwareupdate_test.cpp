/*
 * Checks the firmware update run from the main window. The fixture makes a temporary folder with
 * upgradelist.txt and one listed file, installs an open-dialog answerer that records each dialog,
 * and connects to the fake controller. RunUpdate arms a callback for when the modal firmware
 * window is shown, then presses the main window's button. The controller's progress stream is
 * replayed in two parts split by Gate, so the window can be checked mid-update before Release
 * sends the rest. At the end the toolkit must be disconnected, with no logout, and the chosen
 * folder must stay served over HTTP.
 */
#include "appfixture.h"

#include <filesystem>
#include <fstream>

#include "app/softwareupdate.h"
#include "platform/filedialog.h"
#include "support/httpclient.h"

namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::Bytes;
using test::PumpUntil;
using test::Wire;

const char *const Completed = "Upgrade completed! The device will reboot.";

// The update request is command 50 alone, with no arguments.
Bytes UpdateRequest() { return Wire().U16(50); }

// The main window connected to the fake controller, with an update folder
// holding upgradelist.txt and the files it lists.
class FirmwareUpdate : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array.
    char Template[] = "/tmp/kvxupdXXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Folder = Template;
    std::ofstream(Folder / "upgradelist.txt") << "a.bin\r\nb.bin\r\n";
    std::ofstream(Folder / "a.bin", std::ios::binary) << std::string(1000, 'a');
    kvx::SetOpenDialogAnswerer([this](kvx::TOpenDialog &D) {
      // Each entry is FileName|Filter|Title as the dialog was opened, before the answerer changes
      // FileName.
      Opened.push_back(D.FileName + "|" + D.Filter + "|" + D.Title);
      // Returning false is taken as Cancel in the file dialog.
      if (!ChooseFile)
        return false;
      D.FileName = (Folder / "upgradelist.txt").string();
      return true;
    });
    Start();
    ConnectToPeer();
  }
  void TearDown() override {
    // The answerer captures this fixture, so it is removed before the fixture is torn down; the
    // folder is deleted last.
    kvx::SetOpenDialogAnswerer(nullptr);
    AppFixture::TearDown();
    fs::remove_all(Folder);
  }

  // Presses "Software Update..." and runs WhileShown once the firmware window
  // is up; the window is closed afterwards if the test left it open.
  void RunUpdate(const std::function<void()> &WhileShown) {
    test::WhenModal(*SoftwareUpdateForm, [&] {
      // Close must be disabled when the window first shows, before any progress arrives.
      CloseDisabledAtFirst = !SoftwareUpdateForm->CloseButton->get_sensitive();
      WhileShown();
      if (SoftwareUpdateForm->Visible()) {
        ADD_FAILURE() << "the firmware window was left open";
        SoftwareUpdateForm->Close();
      }
    });
    MainForm->SoftwareUpdate->clicked();
  }

  // Waits for the update to end, then presses "Close".
  void CloseWhenDone() {
    // Close becomes usable when the update ends, whether it succeeded or failed. The disconnect
    // that follows is waited for before Close is pressed.
    EXPECT_TRUE(PumpUntil([] { return SoftwareUpdateForm->CloseButton->get_sensitive(); }));
    EXPECT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
    SoftwareUpdateForm->CloseButton->clicked();
  }

  std::string Label() { return SoftwareUpdateForm->FilenameLabel->get_text(); }
  std::string BytesText() { return SoftwareUpdateForm->BytesTransferred->get_text(); }
  // Returns the overall position and maximum, then the file position and maximum.
  std::vector<int64_t> Bars() {
    auto &F = *SoftwareUpdateForm;
    return {F.ProgressBar1.Position(), F.ProgressBar1.Max(), F.ProgressBar2.Position(),
            F.ProgressBar2.Max()};
  }

  fs::path Folder;
  bool ChooseFile = true;
  bool CloseDisabledAtFirst = false;
  std::vector<std::string> Opened;
};

TEST_F(FirmwareUpdate, StreamsTheFilesWithProgressAndEndsDisconnected) {
  test::DialogAnswers Answers;
  // File count 2, then a.bin with size 1000, then progress 400 and 600, shown as 600 of 1000 with
  // the overall bar at 0 of 2. After Release, b.bin and <END> with a zero byte finish the update.
  Peer.Expect(UpdateRequest())
      .Reply(Wire().U32(2).Str("a.bin").U32(1000).U32(400).U32(600))
      .Gate()
      .Reply(Wire().U32(0).Str("b.bin").U32(50).U32(50).U32(0).Str("<END>").U8(0));
  RunUpdate([&] {
    ASSERT_TRUE(PumpUntil([&] { return BytesText() == "600 of 1000"; }));
    EXPECT_EQ(Label(), "a.bin");
    EXPECT_EQ(Bars(), (std::vector<int64_t>{0, 2, 600, 1000}));
    // Meanwhile the controller fetches the file from the chosen folder.
    test::HttpAnswer Fetched = test::Exchange(MainForm->WebServer->Port(),
                                              test::RequestBytes("GET", "/files/a.bin"));
    EXPECT_EQ(Fetched.Status, 200);
    EXPECT_EQ(Fetched.Body, std::string(1000, 'a'));
    EXPECT_FALSE(SoftwareUpdateForm->CloseButton->get_sensitive());
    Peer.Release();
    ASSERT_TRUE(PumpUntil([&] { return Label() == Completed; }));
    EXPECT_EQ(Bars(), (std::vector<int64_t>{100, 100, 100, 100}));
    EXPECT_EQ(BytesText(), "");
    CloseWhenDone();
  });
  EXPECT_TRUE(CloseDisabledAtFirst);
  ASSERT_EQ(Answers.Seen.size(), 1u);
  EXPECT_EQ(Answers.Seen[0].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Answers.Seen[0].Caption, "Update Firmware");
  EXPECT_EQ(Answers.Seen[0].Text, "Are you sure you want to update the device firmware?");
  EXPECT_EQ(Opened, std::vector<std::string>{
                        "upgradelist.txt|Upgrade Files|upgradelist.txt|Choose upgradelist.txt file"});
  // Close resets the positions and the file label for the next update.
  EXPECT_FALSE(SoftwareUpdateForm->Visible());
  EXPECT_EQ(Label(), "");
  // Close resets both positions to 0 of 100 and clears the file label.
  EXPECT_EQ(Bars(), (std::vector<int64_t>{0, 100, 0, 100}));
  // The controller restarts: no logout goes to it, and the toolkit is disconnected.
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(MainForm->Caption(), "KVX Tools");
  EXPECT_FALSE(MainForm->SoftwareUpdate->get_sensitive());
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
  // Only the version request and the update request reach the controller, with no logout.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + UpdateRequest());
  // The folder stays served after the update.
  EXPECT_EQ(MainForm->FilesDir, Folder.string());
  // The file is also reachable at /a.bin, and its length comes back in the HEAD reply.
  EXPECT_EQ(test::Exchange(MainForm->WebServer->Port(), test::RequestBytes("HEAD", "/a.bin"))
                .Header("content-length"),
            "1000");
}

TEST_F(FirmwareUpdate, ALostConnectionFailsTheUpdateWithOneMessage) {
  test::DialogAnswers Answers;
  Peer.Expect(UpdateRequest())
      .Reply(Wire().U32(1).Str("a.bin").U32(1000).U32(400).U32(500))
      .Drop();
  RunUpdate([&] {
    ASSERT_TRUE(PumpUntil([] { return SoftwareUpdateForm->CloseButton->get_sensitive(); }));
    EXPECT_EQ(Label(), "a.bin");
    EXPECT_EQ(BytesText(), "500 of 1000");
    CloseWhenDone();
  });
  EXPECT_EQ(Answers.Texts(),
            (std::vector<std::string>{"Are you sure you want to update the device firmware?",
                                      "The software upgrade failed!!"}));
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_EQ(MainForm->Caption(), "KVX Tools");
}

struct DeclinedCase {
  const char *Name;
  // Confirm answers the yes/no question; ChooseFile makes the file dialog pick upgradelist.txt or
  // cancel.
  bool Confirm;
  bool ChooseFile;
  // How many file dialogs should open: none if the question is answered No.
  std::size_t DialogsOpened;
};

const DeclinedCase DeclinedCases[] = {
    {"no_in_the_confirmation", false, true, 0},
    {"cancel_in_the_file_dialog", true, false, 1},
};

class DeclinedUpdate : public FirmwareUpdate,
                       public ::testing::WithParamInterface<DeclinedCase> {};

TEST_P(DeclinedUpdate, QueuesNothingAndKeepsTheFolder) {
  const DeclinedCase &C = GetParam();
  test::DialogAnswers Answers(C.Confirm);
  ChooseFile = C.ChooseFile;
  MainForm->SoftwareUpdate->clicked();
  DrainCommands();
  EXPECT_EQ(Opened.size(), C.DialogsOpened);
  EXPECT_EQ(Answers.Seen.size(), 1u);
  EXPECT_FALSE(SoftwareUpdateForm->Visible());
  // A declined update serves no folder and sends only the version request.
  EXPECT_EQ(MainForm->FilesDir, "");
  EXPECT_EQ(Peer.Received(), test::VersionRequest());
  EXPECT_TRUE(MainForm->Connected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeclinedUpdate, ::testing::ValuesIn(DeclinedCases),
                         [](const auto &I) { return std::string(I.param.Name); });

struct ProgressCase {
  const char *Name;
  // The stream up to the moment the window is looked at, and its end.
  Bytes Stream;
  Bytes Tail;
  const char *Label;
  const char *BytesText;
  std::vector<int64_t> Bars;
  // What the designer's log got after the device name.
  std::vector<std::string> Logged;
};

// Tail ending in <END> and a zero byte, after which the window shows the completed text.
const Bytes FileEnd = Wire().U32(0).Str("<END>").U8(0);

const ProgressCase ProgressCases[] = {
    {"opening_text", Wire().U32(3).Str("k.img").U32(700), FileEnd, "k.img", "0 of 700",
     {0, 3, 0, 700}, {}},
    {"second_file", Wire().U32(3).Str("a").U32(10).U32(0).Str("b").U32(20).U32(5).U32(15),
     FileEnd, "b", "15 of 20", {1, 3, 15, 20}, {}},
    {"extraction", Wire().U32(1).Str("<EXTRACT>").U32(4096).Str("c:\\boot\\kernel.img"),
     Wire().Str("<EXTRACTED>").Str("<END>").U8(0), "kernel.img", "4096 of 4096",
     {1, 1, 4096, 4096}, {}},
    // A comma in the name shifts the numbers: the label shows the part before
    // it and the window stops at the first field that is no number.
    {"comma_in_the_name", Wire().U32(2).Str("x,y.bin").U32(1000), FileEnd, "x", "0 of 1000",
     {0, 100, 0, 100}, {"\"y.bin\" is an invalid integer"}},
    // Sizes are 32-bit unsigned: a file past 2 GiB still moves its bar.
    {"file_past_two_gib", Wire().U32(1).Str("root.img").U32(3000000000u).U32(1).U32(2500000000u),
     FileEnd, "root.img", "2500000000 of 3000000000", {0, 1, 2500000000, 3000000000}, {}},
};

class UpdateProgressText : public FirmwareUpdate,
                           public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(UpdateProgressText, MovesTheWindow) {
  const ProgressCase &C = GetParam();
  test::DialogAnswers Answers;
  Peer.Expect(UpdateRequest()).Reply(C.Stream).Gate().Reply(C.Tail);
  RunUpdate([&] {
    ASSERT_TRUE(PumpUntil([&] { return Label() == C.Label && BytesText() == C.BytesText; }));
    EXPECT_EQ(Bars(), C.Bars);
    std::vector<std::string> Logged;
    for (int I = 1; I < ScreenDesigner->Memo1.Count(); ++I)
      Logged.push_back(ScreenDesigner->Memo1.Line(I));
    EXPECT_EQ(Logged, C.Logged);
    Peer.Release();
    ASSERT_TRUE(PumpUntil([&] { return Label() == Completed; }));
    CloseWhenDone();
  });
  // Only the confirmation was shown; a failure would add a second text.
  EXPECT_EQ(Answers.Texts().size(), 1u); // the confirmation; no failure
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateProgressText, ::testing::ValuesIn(ProgressCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(FirmwareUpdate, WindowHasItsCaptionAndTexts) {
  // The texts before any update, with "File" and "Bytes" as the starting label values.
  EXPECT_EQ(SoftwareUpdateForm->Caption(), "Firmware Upgrade");
  EXPECT_FALSE(SoftwareUpdateForm->Visible());
  EXPECT_EQ(SoftwareUpdateForm->Label3->get_text(), "Update Progress");
  EXPECT_EQ(SoftwareUpdateForm->Label1->get_text(), "Filename");
  EXPECT_EQ(Label(), "File");
  EXPECT_EQ(SoftwareUpdateForm->Label2->get_text(), "File progress");
  EXPECT_EQ(BytesText(), "Bytes");
  EXPECT_EQ(SoftwareUpdateForm->CloseButton->get_label(), "Close");
}

// Saves a picture of the window during an update when KVX_SCREENSHOT_DIR names
// a folder (tools/screenshot.sh).
TEST_F(FirmwareUpdate, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  test::DialogAnswers Answers;
  // Four files are announced; the window shows kernel7l.img, the second file, at 300 of 800 when
  // the picture is taken.
  Peer.Expect(UpdateRequest())
      .Reply(Wire().U32(4).Str("a.bin").U32(1000).U32(1).U32(0).Str("kernel7l.img").U32(800)
                 .U32(1).U32(300))
      .Gate()
      .Reply(Wire().U32(0).Str("<END>").U8(0));
  bool Saved = false;
  RunUpdate([&] {
    PumpUntil([&] { return BytesText() == "300 of 800"; });
    SoftwareUpdateForm->Window().move(0, 0);
    Saved = test::SaveScreenshot(Dir + "/firmware-upgrade.png");
    Peer.Release();
    CloseWhenDone();
  });
  EXPECT_TRUE(Saved);
}

} // namespace
