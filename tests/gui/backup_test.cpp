/*
 * These tests drive the backup window end to end against the fake controller, which is scripted as
 * a list-then-fetch exchange for each of the three controller folders: pagesxml, scripts and
 * exports. Each test builds up in Sent the exact request bytes the run must send, presses Backup,
 * and then compares what the controller received. It also checks the files in a temporary target
 * folder, the window's log lines, its progress bar and the message boxes the fixture answered.
 * BackupWindow starts the program, connects, takes the connection's own traffic as the first part
 * of Sent, and makes the target folder. The cases cover binary and empty files, listed names that
 * are not plain file names, declined files, a connection lost mid-file, local write failures, a
 * second press, invalid target folders and the folder chooser.
 */
#include "appfixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

#include "app/backup.h"
#include "platform/textcodec.h"

namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::Bytes;
using test::PumpUntil;
using test::Wire;

const char *const Completed = "Backup process completed.";
const char *const FailedRun =
    "The backup may have failed to transfer one or more files. Please try again.";
const char *const NoListing = "Unable to get file list for scripts folder";

// The request is the 16-bit command number 49 followed by the folder and the mask, each written as
// a string.
Bytes ListRequest(const std::string &Directory, const std::string &Mask) {
  return Wire().U16(49).Str(Directory).Str(Mask);
}
// The reply lists each name, then the "<END>" name, then a status byte. A nonzero status, as used
// in the unlisted-folder test, makes the listing fail.
Bytes ListReply(const std::vector<std::string> &Names, uint8_t Status = 0) {
  Wire W;
  for (auto &N : Names)
    W.Str(N);
  return W.Str("<END>").U8(Status);
}
Bytes FileRequest(const std::string &RemoteName) { return Wire().U16(7).Str(RemoteName); }
// A status of 1 with empty contents is how the declined-file test makes the controller refuse a
// file.
Bytes FileReply(const std::string &Contents, uint8_t Status = 0) {
  return Wire().File(Contents).U8(Status);
}

// Every byte value, and more than one receive's worth.
std::string BinaryContents(std::size_t Size) {
  std::string S(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I)
    S[I] = static_cast<char>((I * 131 + I / 256) & 0xFF);
  return S;
}

std::string ReadFile(const std::string &Path) {
  // A missing file fails to open and so yields an empty string.
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}
void WriteFile(const std::string &Path, const std::string &Contents) {
  // Opening the stream truncates any existing file of that name.
  std::ofstream(Path, std::ios::binary) << Contents;
}
std::set<std::string> Names(const std::string &Folder) {
  // Only the folder's direct entries are collected, as bare names, so a nested file is seen only
  // through its sub-folder.
  std::set<std::string> All;
  for (auto &E : fs::directory_iterator(Folder))
    All.insert(E.path().filename().string());
  return All;
}

class BackupWindow : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start();
    ConnectToPeer();
    // Sent starts as everything the program already sent while connecting, so ExpectSent compares
    // the whole stream, not just the backup's part.
    Sent = Peer.Received();
    Target = Dir + "/target";
    ASSERT_EQ(::mkdir(Target.c_str(), 0777), 0);
    // The screen designer opens it; here the test does.
    BackupForm->Show();
    // The target is typed into the field, bypassing the folder chooser.
    BackupForm->FolderEdit->set_text(Target);
  }
  void TearDown() override {
    std::error_code Ignored;
    // The error_code overload keeps teardown from throwing when a test has already replaced or
    // removed the target.
    fs::remove_all(Target, Ignored);
    AppFixture::TearDown();
  }

  // The controller's side of one folder: its listing, then each listed file.
  void ScriptFolder(const std::string &Directory, const std::string &Mask,
                    const std::vector<std::pair<std::string, Bytes>> &Files) {
    std::vector<std::string> Listed;
    for (auto &F : Files)
      Listed.push_back(F.first);
    // The listing request comes first, then one fetch per listed name, in listing order. Remote
    // names are joined with a backslash, as in c:\scripts\start.pas.
    Peer.On(ListRequest(Directory, Mask), ListReply(Listed));
    Sent += ListRequest(Directory, Mask);
    for (auto &F : Files) {
      Peer.On(FileRequest(Directory + "\\" + F.first), F.second);
      Sent += FileRequest(Directory + "\\" + F.first);
    }
  }
  // Empty listings for the scripts and exports folders, for tests that only care about pagesxml.
  // Each flag lets a test script that folder itself instead.
  void ScriptEmptyFolders(bool Scripts, bool Exports) {
    if (Scripts)
      ScriptFolder("c:\\scripts", "*.pas", {});
    if (Exports)
      ScriptFolder("c:\\exports", "*.*", {});
  }

  // Presses Backup; the run has ended when the press returns.
  void RunBackup() {
    // The press returns only after the whole run has ended, so the checks that follow see its
    // final state.
    ASSERT_TRUE(test::Press(BackupForm->BackupButton));
    EXPECT_TRUE(Peer.WaitDone());
  }

  std::vector<std::string> Log() {
    std::vector<std::string> Lines;
    for (int I = 0; I < BackupForm->Memo1.Count(); ++I)
      Lines.push_back(BackupForm->Memo1.Line(I));
    return Lines;
  }

  // On a mismatch, the bytes actually received are printed in hex.
  void ExpectSent() { EXPECT_EQ(Peer.Received(), Sent) << test::Hex(Peer.Received()); }

  Bytes Sent;
  std::string Target;
};

TEST_F(BackupWindow, CopiesTheThreeFoldersByteForByte) {
  EXPECT_EQ(BackupForm->Caption(), "Backup XML");
  EXPECT_EQ(BackupForm->Label1->get_text(), "Target Folder");
  EXPECT_EQ(BackupForm->ChooseFolderButton->get_label(), "Choose Folder...");
  EXPECT_EQ(BackupForm->BackupButton->get_label(), "Backup");
  EXPECT_EQ(BackupForm->CancelButton->get_label(), "Cancel");
  EXPECT_EQ(BackupForm->CurrentFileLabel->get_text(), "");

  // At 300000 bytes, this file needs more than one receive to arrive.
  std::string Big = BinaryContents(300000);
  // The length of 18 is given explicitly so the embedded NUL and everything after it stay in the
  // string.
  std::string Small = std::string("<pages>\0</pages>\r\n", 18);
  ASSERT_EQ(::mkdir((Target + "/pagesxml").c_str(), 0777), 0);
  // The old copy is longer than the new one, so a write that kept the old file's length would
  // leave its tail behind.
  WriteFile(Target + "/pagesxml/main.xml", "an older copy, longer than the new one");
  ScriptFolder("c:\\pagesxml", "*.xml", {{"main.xml", FileReply(Small)}, {"big.xml", FileReply(Big)}});
  ScriptFolder("c:\\scripts", "*.pas", {});
  std::vector<std::pair<std::string, Bytes>> Exports;
  // page1.xmp through page5.xmp hold 1 to 5 'x' characters, followed by a file with empty
  // contents.
  for (int I = 1; I <= 5; ++I)
    Exports.push_back({"page" + std::to_string(I) + ".xmp", FileReply(std::string(I, 'x'))});
  Exports.push_back({"empty.xmg", FileReply("")});
  ScriptFolder("c:\\exports", "*.*", Exports);

  RunBackup();
  ExpectSent();
  EXPECT_EQ(Messages, std::vector<std::string>{Completed});
  EXPECT_FALSE(BackupForm->Visible());
  EXPECT_EQ(ReadFile(Target + "/pagesxml/main.xml"), Small);
  EXPECT_EQ(ReadFile(Target + "/pagesxml/big.xml"), Big);
  for (int I = 1; I <= 5; ++I)
    EXPECT_EQ(ReadFile(Target + "/exports/page" + std::to_string(I) + ".xmp"), std::string(I, 'x'));
  EXPECT_TRUE(fs::is_regular_file(Target + "/exports/empty.xmg"));
  // An empty file from the controller is still created, with size 0.
  EXPECT_EQ(fs::file_size(Target + "/exports/empty.xmg"), 0u);
  // Nothing beside the copies: no temporary file is left behind.
  EXPECT_EQ(Names(Target), (std::set<std::string>{"pagesxml", "scripts", "exports"}));
  EXPECT_EQ(Names(Target + "/pagesxml"), (std::set<std::string>{"main.xml", "big.xml"}));
  EXPECT_TRUE(Names(Target + "/scripts").empty());
  EXPECT_EQ(Names(Target + "/exports").size(), 6u);

  std::vector<std::string> Expected = {Target + "/pagesxml/main.xml", Target + "/pagesxml/big.xml"};
  for (int I = 1; I <= 5; ++I)
    Expected.push_back(Target + "/exports/page" + std::to_string(I) + ".xmp");
  Expected.push_back(Target + "/exports/empty.xmg");
  // The log names each local copy, in the order the files were fetched.
  EXPECT_EQ(Log(), Expected);
  // The last folder's six files: the maximum is one less, the position one per reply.
  EXPECT_EQ(BackupForm->ProgressBar1.Max(), 5);
  EXPECT_EQ(BackupForm->ProgressBar1.Position(), 6);
  // The label shows the remote name of the last file fetched.
  EXPECT_EQ(BackupForm->CurrentFileLabel->get_text(), "c:\\exports\\empty.xmg");
  EXPECT_TRUE(BackupForm->BackupButton->get_sensitive());
  // A successful run leaves the connection up.
  EXPECT_TRUE(MainForm->Connected);

  // Shown again: the folder stays, the bar and the log start afresh.
  BackupForm->Show();
  EXPECT_EQ(BackupForm->FolderEdit->get_text(), Target);
  EXPECT_EQ(BackupForm->Memo1.Count(), 0);
  EXPECT_EQ(BackupForm->ProgressBar1.Position(), 0);
}

TEST_F(BackupWindow, TargetWithATrailingSlashStillWorks) {
  // The local path is joined with a plain "/", so the log shows a double slash while the file
  // still lands in the same place.
  BackupForm->FolderEdit->set_text(Target + "/");
  ScriptFolder("c:\\pagesxml", "*.xml", {{"a.xml", FileReply("A")}});
  ScriptEmptyFolders(true, true);
  RunBackup();
  EXPECT_EQ(Messages, std::vector<std::string>{Completed});
  EXPECT_EQ(Log(), std::vector<std::string>{Target + "//pagesxml/a.xml"});
  EXPECT_EQ(ReadFile(Target + "/pagesxml/a.xml"), "A");
  // An empty folder's listing leaves the maximum at -1.
  EXPECT_EQ(BackupForm->ProgressBar1.Max(), -1);
}

// Case is the suffix of the test's name; Name is what the controller lists between two ordinary
// files.
struct HostileName {
  const char *Case;
  std::string Name;
};

class HostileNames : public BackupWindow, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileNames, AreRefusedWithNothingWrittenWhileTheOtherFilesAreCopied) {
  std::string Name = GetParam().Name;
  // The absolute path points into the fixture's folder, which is known only after SetUp, so it is
  // built here.
  if (Name == "ABSOLUTE")
    Name = Dir + "/absolute.xml";
  // The hostile name is listed but never fetched.
  Peer.On(ListRequest("c:\\pagesxml", "*.xml"), ListReply({"first.xml", Name, "last.xml"}));
  // Only first.xml and last.xml are answered and expected in Sent.
  Peer.On(FileRequest("c:\\pagesxml\\first.xml"), FileReply("1"));
  Peer.On(FileRequest("c:\\pagesxml\\last.xml"), FileReply("3"));
  Sent += ListRequest("c:\\pagesxml", "*.xml") + FileRequest("c:\\pagesxml\\first.xml") +
          FileRequest("c:\\pagesxml\\last.xml");
  ScriptEmptyFolders(true, true);
  RunBackup();
  ExpectSent();
  EXPECT_EQ(ReadFile(Target + "/pagesxml/first.xml"), "1");
  EXPECT_EQ(ReadFile(Target + "/pagesxml/last.xml"), "3");
  EXPECT_EQ(Names(Target + "/pagesxml"), (std::set<std::string>{"first.xml", "last.xml"}));
  EXPECT_EQ(Names(Target), (std::set<std::string>{"pagesxml", "scripts", "exports"}));
  // Nothing escaped into the fixture's folder, such as absolute.xml or escape.xml.
  EXPECT_EQ(Names(Dir), (std::set<std::string>{"kvxtools.ini", "target"}));
  // One box for the folder's bad names, passed through kvx::DisplayText, then the general failure
  // box at the end.
  EXPECT_EQ(Messages,
            (std::vector<std::string>{kvx::DisplayText("The controller listed names in c:\\pagesxml "
                                                       "that are not plain file names; those files "
                                                       "were not copied."),
                                      FailedRun}));
  // The refusal line comes before the first copy, so the names are checked when the listing
  // arrives, before any file is fetched.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       kvx::DisplayText("c:\\pagesxml\\" + Name +
                                        " - not a plain file name, not copied"),
                       Target + "/pagesxml/first.xml", Target + "/pagesxml/last.xml"}));
  EXPECT_TRUE(MainForm->Connected);
}

// The nul case is built with an explicit length of 8 so the name keeps its embedded NUL.
const HostileName HostileCases[] = {
    {"empty", ""},
    {"dot", "."},
    {"dotdot", ".."},
    {"parent", "../escape.xml"},
    {"parent_backslash", "..\\escape.xml"},
    {"subfolder", "sub/inner.xml"},
    {"backslash", "sub\\inner.xml"},
    {"nul", std::string("cut\0.xml", 8)},
    {"absolute", "ABSOLUTE"},
};

// Each instance is named after its Case, for example Cases/HostileNames.AreRefused.../dotdot.
INSTANTIATE_TEST_SUITE_P(Cases, HostileNames, ::testing::ValuesIn(HostileCases),
                         [](const auto &I) { return std::string(I.param.Case); });

// kept.xml is declined with status 1 and empty contents, and its existing local copy must survive
// untouched.
TEST_F(BackupWindow, DeclinedFileKeepsTheGoodCopyAndTheRunGoesOn) {
  ASSERT_EQ(::mkdir((Target + "/pagesxml").c_str(), 0777), 0);
  WriteFile(Target + "/pagesxml/kept.xml", "the good copy");
  ScriptFolder("c:\\pagesxml", "*.xml",
               {{"kept.xml", FileReply("", 1)}, {"fresh.xml", FileReply("new")}});
  ScriptFolder("c:\\scripts", "*.pas", {{"start.pas", FileReply("begin end.")}});
  ScriptEmptyFolders(false, true);
  RunBackup();
  ExpectSent();
  EXPECT_EQ(ReadFile(Target + "/pagesxml/kept.xml"), "the good copy");
  EXPECT_EQ(ReadFile(Target + "/pagesxml/fresh.xml"), "new");
  EXPECT_EQ(ReadFile(Target + "/scripts/start.pas"), "begin end.");
  // A declined file is logged under its local path with a reason. It gets no box of its own; only
  // the failure text follows.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       Target + "/pagesxml/kept.xml - not delivered by the controller",
                       Target + "/pagesxml/fresh.xml", Target + "/scripts/start.pas"}));
  EXPECT_EQ(Messages, std::vector<std::string>{FailedRun});
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(BackupWindow, ConnectionLostMidFileLeavesTheOldCopiesAndEndsDisconnected) {
  ASSERT_EQ(::mkdir((Target + "/pagesxml").c_str(), 0777), 0);
  for (const char *N : {"a.xml", "b.xml", "c.xml"})
    WriteFile(Target + "/pagesxml/" + N, std::string("old ") + N);
  Peer.On(ListRequest("c:\\pagesxml", "*.xml"), ListReply({"a.xml", "b.xml", "c.xml"}));
  // a.xml arrives whole. b.xml's reply then announces 100000 bytes, sends only 40000 and drops the
  // link, leaving 60000 bytes that never come.
  Peer.On(FileRequest("c:\\pagesxml\\a.xml"), FileReply("new a"));
  // Half of b.xml, then the link is gone.
  Peer.Expect(FileRequest("c:\\pagesxml\\b.xml"))
      .Reply(Wire().U32(100000).Raw(BinaryContents(40000)))
      .Drop();
  Sent += ListRequest("c:\\pagesxml", "*.xml") + FileRequest("c:\\pagesxml\\a.xml") +
          FileRequest("c:\\pagesxml\\b.xml");
  RunBackup();
  // The program must drop its device socket and mark itself disconnected on its own.
  ASSERT_TRUE(PumpUntil([] { return !DeviceSocket && !MainForm->Connected; }));
  ExpectSent(); // nothing more reached the controller, not even the logout
  EXPECT_EQ(ReadFile(Target + "/pagesxml/a.xml"), "new a");
  // The partial b.xml never replaced the old copy, and c.xml was never requested.
  EXPECT_EQ(ReadFile(Target + "/pagesxml/b.xml"), "old b.xml");
  EXPECT_EQ(ReadFile(Target + "/pagesxml/c.xml"), "old c.xml");
  EXPECT_EQ(Names(Target + "/pagesxml"), (std::set<std::string>{"a.xml", "b.xml", "c.xml"}));
  // The failed file tells of the lost connection; the folders after it fail
  // to list without a box of their own.
  EXPECT_EQ(Messages, (std::vector<std::string>{"Failed to get file c:\\pagesxml\\b.xml",
                                                FailedRun}));
  EXPECT_EQ(Log(), (std::vector<std::string>{Target + "/pagesxml/a.xml",
                                             Target + "/pagesxml/b.xml - not received"}));
  // The lost connection closes the backup window and puts the main caption back to its unconnected
  // form.
  EXPECT_FALSE(BackupForm->Visible());
  EXPECT_EQ(MainForm->Caption(), "KVX Tools");
}

TEST_F(BackupWindow, UnlistedFolderIsSkippedAndTheRunGoesOnToTheFailureText) {
  // A listing status of 1 fails the folder, so x.xml is never requested and pagesxml is never
  // created locally.
  Peer.On(ListRequest("c:\\pagesxml", "*.xml"), ListReply({"x.xml"}, 1));
  Sent += ListRequest("c:\\pagesxml", "*.xml");
  ScriptFolder("c:\\scripts", "*.pas", {{"s.pas", FileReply("s")}});
  ScriptEmptyFolders(false, true);
  RunBackup();
  ExpectSent();
  EXPECT_EQ(Messages, (std::vector<std::string>{NoListing, FailedRun}));
  EXPECT_FALSE(fs::exists(Target + "/pagesxml"));
  EXPECT_EQ(ReadFile(Target + "/scripts/s.pas"), "s");
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(BackupWindow, LocalFileThatCannotBeWrittenFailsTheRunWhichStillEnds) {
  // A file where the sub-folder should be: nothing can be created in it.
  WriteFile(Target + "/pagesxml", "in the way");
  ScriptFolder("c:\\pagesxml", "*.xml", {{"a.xml", FileReply("A")}, {"b.xml", FileReply("B")}});
  ScriptFolder("c:\\scripts", "*.pas", {{"s.pas", FileReply("s")}});
  ScriptEmptyFolders(false, true);
  RunBackup();
  ExpectSent();
  // The file blocking the sub-folder is left as it was.
  EXPECT_EQ(ReadFile(Target + "/pagesxml"), "in the way");
  // Later files of the run are only counted.
  EXPECT_FALSE(fs::exists(Target + "/scripts/s.pas"));
  // The reason is the system's error text for ENOTDIR.
  EXPECT_EQ(Messages, (std::vector<std::string>{"Unable to write " + Target +
                                                    "/pagesxml/a.xml: Not a directory",
                                                FailedRun}));
  // Only a.xml is logged. Sent still includes the requests for b.xml and s.pas, so later files are
  // fetched but neither written nor logged.
  EXPECT_EQ(Log(), std::vector<std::string>{Target + "/pagesxml/a.xml - not written: Not a directory"});
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(BackupWindow, WriteThatFailsHalfWayKeepsTheOldCopy) {
  ASSERT_EQ(::mkdir((Target + "/pagesxml").c_str(), 0777), 0);
  WriteFile(Target + "/pagesxml/big.xml", "the good copy");
  ScriptFolder("c:\\pagesxml", "*.xml", {{"big.xml", FileReply(BinaryContents(20000))}});
  ScriptEmptyFolders(true, true);
  // The disk fills up part way through the file.
  rlimit Old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  rlimit Small = Old;
  // 8192 bytes is below the 20000-byte file, so the write runs into the limit part way through.
  Small.rlim_cur = 8192;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead of
  // killing the test process.
  auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  RunBackup();
  ::setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldSignal);
  EXPECT_EQ(ReadFile(Target + "/pagesxml/big.xml"), "the good copy");
  // No temporary file remains beside the kept copy.
  EXPECT_EQ(Names(Target + "/pagesxml"), std::set<std::string>{"big.xml"});
  EXPECT_EQ(Messages, (std::vector<std::string>{"Unable to write " + Target +
                                                    "/pagesxml/big.xml: File too large",
                                                FailedRun}));
}

TEST_F(BackupWindow, SecondPressDuringARunDoesNothing) {
  // The listing reply is held back until Release, which keeps the run in progress while the second
  // press happens.
  Peer.Expect(ListRequest("c:\\pagesxml", "*.xml")).Gate().Reply(ListReply({"a.xml"}));
  Peer.On(FileRequest("c:\\pagesxml\\a.xml"), FileReply("A"));
  Sent += ListRequest("c:\\pagesxml", "*.xml") + FileRequest("c:\\pagesxml\\a.xml");
  ScriptEmptyFolders(true, true);
  bool Pressed = false, EnabledDuringRun = true;
  // The run's listing request has fully arrived once the received byte count reaches the bytes
  // before the run plus the size of that request.
  std::size_t Waiting = Peer.Received().size() + ListRequest("c:\\pagesxml", "*.xml").size();
  // Every 10 ms the timer checks whether the request has arrived. Once it has, the timer records
  // the button's sensitivity, emits clicked() directly, releases the reply and stops.
  test::ScopedConnection Presser(Glib::signal_timeout().connect(
      [&] {
        if (Peer.Received().size() < Waiting)
          return true;
        EnabledDuringRun = BackupForm->BackupButton->get_sensitive();
        BackupForm->BackupButton->clicked(); // disabled for the user; an activation from elsewhere
        Pressed = true;
        Peer.Release();
        return false;
      },
      10));
  RunBackup();
  EXPECT_TRUE(Pressed);
  EXPECT_FALSE(EnabledDuringRun);
  ExpectSent(); // one run's requests
  EXPECT_EQ(Messages, std::vector<std::string>{Completed});
  EXPECT_EQ(ReadFile(Target + "/pagesxml/a.xml"), "A");
  EXPECT_TRUE(BackupForm->BackupButton->get_sensitive());
}

TEST_F(BackupWindow, InvalidTargetFolderFetchesNothing) {
  // The designer's page sets size the bar before anything is fetched.
  ScreenDesigner->XMLList.SetItems({"a.xml", "b.xml", "c.xml"});
  WriteFile(Target + "/plain", "not a folder");
  ASSERT_EQ(::symlink(Target.c_str(), (Target + "/link").c_str()), 0);
  // A missing path, a plain file and an empty field are each refused with the same box, and the
  // window stays open.
  for (std::string Folder : {Target + "/missing", Target + "/plain", std::string()}) {
    SCOPED_TRACE(Folder);
    Messages.clear();
    BackupForm->FolderEdit->set_text(Folder);
    ASSERT_TRUE(test::Press(BackupForm->BackupButton));
    EXPECT_EQ(Messages, std::vector<std::string>{"Please choose a valid folder"});
    EXPECT_TRUE(BackupForm->Visible());
    EXPECT_EQ(BackupForm->ProgressBar1.Max(), 3);
  }
  // After a short pump, nothing beyond the connection's traffic has reached the controller.
  test::PumpFor(100);
  ExpectSent();

  // A symbolic link to a folder is a folder.
  BackupForm->FolderEdit->set_text(Target + "/link");
  Messages.clear();
  ScriptFolder("c:\\pagesxml", "*.xml", {});
  ScriptEmptyFolders(true, true);
  RunBackup();
  EXPECT_EQ(Messages, std::vector<std::string>{Completed});
  EXPECT_TRUE(fs::is_directory(Target + "/pagesxml"));
}

TEST_F(BackupWindow, ChooseFolderTakesTheFolderPickedInTheDialog) {
  std::string Picked = Target + "/picked";
  ASSERT_EQ(::mkdir(Picked.c_str(), 0777), 0);
  struct Case {
    Gtk::ResponseType Response;
    std::string Expected;
  } Cases[] = {{Gtk::RESPONSE_CANCEL, Target}, {Gtk::RESPONSE_OK, Picked}};
  for (auto &C : Cases) {
    bool Answered = false;
    test::ScopedConnection Answerer(Glib::signal_timeout().connect(
        [&] {
          Gtk::FileChooserDialog &D = BackupForm->SelectDirectoryDialog1;
          if (!D.get_visible())
            return true;
          if (D.get_current_folder() != Picked) {
            D.set_current_folder(Picked);
            return true;
          }
          D.response(C.Response);
          Answered = true;
          return false;
        },
        20));
    ASSERT_TRUE(test::Press(BackupForm->ChooseFolderButton));
    EXPECT_TRUE(Answered);
    EXPECT_FALSE(BackupForm->SelectDirectoryDialog1.get_visible());
    EXPECT_EQ(BackupForm->FolderEdit->get_text(), C.Expected);
  }
}

TEST_F(BackupWindow, CancelClosesTheWindow) {
  ASSERT_TRUE(test::Press(BackupForm->CancelButton));
  EXPECT_FALSE(BackupForm->Visible());
  // Cancelling sends nothing to the controller.
  ExpectSent();
}

TEST_F(BackupWindow, Screenshot) {
  std::string Shots = test::ScreenshotDir();
  // The test is skipped unless a screenshot folder is configured.
  if (Shots.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  ScriptFolder("c:\\pagesxml", "*.xml", {{"main.xml", FileReply("<pages/>")}});
  ScriptFolder("c:\\scripts", "*.pas", {{"start.pas", FileReply("begin end.")}});
  ScriptEmptyFolders(false, true);
  bool Saved = false;
  // Taken while the run waits for its last listing.
  test::ScopedConnection Shot(Glib::signal_timeout().connect(
      [&] {
        // Two log lines mean main.xml and start.pas are copied, while the run still waits for the
        // exports listing.
        if (BackupForm->Memo1.Count() < 2)
          return true;
        // The main window is hidden and the backup window moved to the corner, so the picture
        // shows only the backup window.
        MainForm->Window().hide();
        BackupForm->Window().move(0, 0);
        Saved = test::SaveScreenshot(Shots + "/backup.png");
        return false;
      },
      10));
  RunBackup();
  EXPECT_TRUE(Saved);
}

} // namespace
