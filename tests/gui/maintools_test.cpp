// The main window's maintenance tools against the fake controller: device
// file editing in the script editor, the time zone chooser, the image vault
// with its progress window, and reboot.
#include "appfixture.h"

#include <chrono>
#include <functional>
#include <memory>

#include "app/commandqueue.h"
#include "app/timezones.h"
#include "app/vaultprog.h"
#include "designer/scriptedit.h"

namespace {

using test::Bytes;
using test::PumpUntil;
using test::Wire;

// Builds the bytes the app must send for a file fetch: a 16-bit code 7 and then the path. The
// tests compare these byte for byte with what the peer received.
Bytes GetFileRequest(const std::string &Path) { return Wire().U16(7).Str(Path); }
// The file followed by a status byte; the tests use 0 for a file that was sent and 3 for one the
// controller declines.
Bytes GetFileReply(const std::string &Data, uint8_t Status = 0) {
  return Wire().File(Data).U8(Status);
}
Bytes PutFileRequest(const std::string &Path, const std::string &Data) {
  return Wire().U16(8).Str(Path).File(Data);
}
Bytes ZoneListRequest() { return Wire().U16(41).U8(0); }
// The current zone, then every listed zone, then the closing "<END>" string, then the status byte.
Bytes ZoneListReply(const std::string &Current, const std::vector<std::string> &Zones,
                    uint8_t Status = 0) {
  Wire W;
  W.Str(Current);
  for (const auto &Z : Zones)
    W.Str(Z);
  return W.Str("<END>").U8(Status);
}
// Shares code 41 with the list request; the byte after it, 1 here and 0 there, tells the two
// apart.
Bytes SetZoneRequest(const std::string &Zone) { return Wire().U16(41).U8(1).Str(Zone); }
Bytes VaultRequest() { return Wire().U16(42); }
Bytes RebootRequest() { return Wire().U16(28); }

// Answers Form once its modal loop runs and Ready holds. After 5 s of a
// modal loop Ready does not hold, Action runs anyway, so a test fails
// instead of hanging. A window never shown leaves Shown false.
class ModalAnswer {
public:
  // Polls every 10 ms while Form is outside its modal loop, and the first tick inside the loop
  // starts the 5 s clock. Returning false ends the timer, so Action runs at most once. Action and
  // Ready are copied into the lambda, but Form and this are held by reference, so both must
  // outlive the timer.
  ModalAnswer(kvx::TForm &Form, std::function<void()> Action,
              std::function<bool()> Ready = nullptr) {
    FTimer = Glib::signal_timeout().connect(
        [this, &Form, Action, Ready] {
          if (!Form.InModalLoop())
            return true;
          auto Now = std::chrono::steady_clock::now();
          if (!FModalSince)
            FSince = Now, FModalSince = true;
          if (Ready && !Ready() && Now - FSince < std::chrono::seconds(5))
            return true;
          Shown = true;
          Action();
          return false;
        },
        10);
  }
  // The timer's lambda holds this, so the timer is disconnected before the object goes, whether or
  // not the action ran.
  ~ModalAnswer() { FTimer.disconnect(); }
  // A copy would share a timer that points at the original.
  ModalAnswer(const ModalAnswer &) = delete;
  ModalAnswer &operator=(const ModalAnswer &) = delete;

  bool Shown = false;

private:
  sigc::connection FTimer;
  // When the modal loop was first seen; meaningful only once FModalSince is true.
  std::chrono::steady_clock::time_point FSince;
  bool FModalSince = false;
};

// Types Text at the end of the editor, then presses Enter, as a user does.
void TypeLineAtEnd(const std::string &Text) {
  // Inserts through the editable path, then sends a synthesised Return to the view's own key
  // handling. The EditCases uploads show the new line ending with the file's own break: CRLF after
  // a CRLF file, LF after an LF one.
  Gtk::TextView &View = ScriptEditor->SynEdit1.View();
  auto Buffer = View.get_buffer();
  Buffer->place_cursor(Buffer->end());
  Buffer->insert_interactive_at_cursor(Text, true);
  GdkEvent *E = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference to the event's window, so one is taken here first.
  E->key.window = GDK_WINDOW(g_object_ref(View.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
  E->key.keyval = GDK_KEY_Return;
  E->key.send_event = TRUE;
  gtk_widget_event(GTK_WIDGET(View.gobj()), E);
  gdk_event_free(E);
}

void ClearEditor() { ScriptEditor->SynEdit1.View().get_buffer()->set_text(""); }

class MaintenanceTools : public test::AppFixture {
protected:
  // Replies are awaited with the unscaled time-outs, and ConnectToPeer leaves the AfterConnect
  // version request as the first bytes the peer has received.
  void SetUp() override {
    AppFixture::SetUp();
    // Success paths wait for replies with the real time-outs.
    SetReplyTimeoutScaleForTests(1.0);
    Dialogs = std::make_unique<test::DialogAnswers>();
    Start();
    ConnectToPeer();
  }

  // The one-button boxes shown, in order.
  std::vector<std::string> Infos() const {
    // Only Message boxes are kept; YesNo confirmations are left out.
    std::vector<std::string> T;
    for (const auto &R : Dialogs->Seen)
      if (R.Kind == kvx::TDialogKind::Message)
        T.push_back(R.Text);
    return T;
  }
  // Disconnected means both that the socket is gone and that the caption is back to the plain
  // title.
  bool WaitDisconnected() {
    return PumpUntil([] { return !DeviceSocket && MainForm->Caption() == "KVX Tools"; });
  }
  // Holds only when everything received since connecting equals Expected exactly, so an extra or
  // missing request keeps it false.
  bool WaitReceived(const Bytes &Expected) {
    return PumpUntil([&] { return Peer.Received() == Expected; });
  }
  Bytes AfterConnect() const { return test::VersionRequest(); }

  std::unique_ptr<test::DialogAnswers> Dialogs;
};

TEST_F(MaintenanceTools, WindowsAsLaidOut) {
  EXPECT_EQ(TimezoneForm->Caption(), "Choose Timezone");
  EXPECT_EQ(TimezoneForm->OKButton->get_label(), "OK");
  EXPECT_EQ(TimezoneForm->CancelButton->get_label(), "Cancel");
  EXPECT_FALSE(TimezoneForm->Visible());
  EXPECT_EQ(VaultProgressForm->Caption(), "Image Vault Progress");
  EXPECT_EQ(VaultProgressForm->Button1->get_label(), "OK");
  EXPECT_FALSE(VaultProgressForm->Visible());
}

// Device files.

struct EditCase {
  const char *Name;
  // Button is a main-window button name looked up with Find. A FetchStatus other than 0 makes the
  // controller decline the file, Edit runs inside the open editor, and Uploaded is the exact file
  // the app must send back.
  const char *Button;
  const char *Path;
  Bytes Fetched;
  uint8_t FetchStatus;
  std::function<void()> Edit;
  Bytes Uploaded;
};

// An explicit length of 11 keeps the NUL at which a plain literal would end. A declined fetch
// opens an empty editor, and OK then uploads an empty file.
const EditCase EditCases[] = {
    {"ini_line_added_with_crlf", "EditIniButton", "c:\\kvx.ini", "[general]\r\nname=dash\r\n", 0,
     [] { TypeLineAtEnd("timezone=UTC"); }, "[general]\r\nname=dash\r\ntimezone=UTC\r\n"},
    {"config_unchanged", "Editconfigtxtbutton", "c:\\config.txt",
     "# boot\r\ndisable_splash=1\r\nhdmi_group=2", 0, [] {},
     "# boot\r\ndisable_splash=1\r\nhdmi_group=2"},
    {"nul_bytes_round_trip", "EditIniButton", "c:\\kvx.ini", Bytes("[a]\r\nk=\0v\r\n", 11), 0,
     [] {}, Bytes("[a]\r\nk=\0v\r\n", 11)},
    {"latin1_round_trip", "Editconfigtxtbutton", "c:\\config.txt", "name=Caf\xe9\n", 0,
     [] { TypeLineAtEnd("x=1"); }, "name=Caf\xe9\nx=1\n"},
    {"empty_file", "EditIniButton", "c:\\kvx.ini", "", 0, [] {}, ""},
    {"declined_file_opens_empty", "Editconfigtxtbutton", "c:\\config.txt", "", 3, [] {}, ""},
    {"editor_emptied", "EditIniButton", "c:\\kvx.ini", "[general]\r\n", 0, ClearEditor, ""},
};

class DeviceFileEdit : public MaintenanceTools, public ::testing::WithParamInterface<EditCase> {};

TEST_P(DeviceFileEdit, FetchesEditsAndUploadsTheEditorsBytes) {
  const EditCase &C = GetParam();
  Peer.On(GetFileRequest(C.Path), GetFileReply(C.Fetched, C.FetchStatus))
      .On(PutFileRequest(C.Path, C.Uploaded), Wire().U8(0));
  bool IniHighlighted = false;
  bool NoFileLine = false;
  std::string Caption;
  Bytes Shown;
  // Runs once the editor's modal loop is up: it records what the editor shows, applies the case's
  // edit and confirms.
  ModalAnswer Answer(*ScriptEditor, [&] {
    IniHighlighted = ScriptEditor->SynEdit1.Highlighter() == &ScriptEditor->IniHighlighter;
    NoFileLine = ScriptEditor->NoFileLabel->get_visible();
    Caption = ScriptEditor->Caption();
    Shown = ScriptEditor->SynEdit1.Text();
    C.Edit();
    ScriptEditor->OKButton->clicked();
  });
  MainForm->Find<Gtk::Button>(C.Button)->clicked();
  // The fetch and then the upload must reach the peer in this order after the connect request; on
  // failure the received bytes are shown in hex.
  ASSERT_TRUE(
      WaitReceived(AfterConnect() + GetFileRequest(C.Path) + PutFileRequest(C.Path, C.Uploaded)))
      << test::Hex(Peer.Received());
  DrainCommands();
  EXPECT_TRUE(Answer.Shown);
  EXPECT_TRUE(IniHighlighted);
  EXPECT_EQ(Shown, C.Fetched);
  // Only a file the controller did not send is said to be missing.
  EXPECT_EQ(NoFileLine, C.FetchStatus != 0);
  // The label's text is fixed, and the label is hidden again once the editor has closed.
  EXPECT_EQ(ScriptEditor->NoFileLabel->get_text(),
            "The controller sent no file: OK stores the text below as a new one.");
  EXPECT_FALSE(ScriptEditor->NoFileLabel->get_visible());
  EXPECT_EQ(Caption, "Script Editor");
  // EditBuffer holds exactly the uploaded bytes.
  EXPECT_EQ(MainForm->EditBuffer, C.Uploaded);
  EXPECT_TRUE(Dialogs->Seen.empty());
  EXPECT_TRUE(MainForm->Connected);
  // The highlighter stays as the edit left it.
  EXPECT_EQ(ScriptEditor->SynEdit1.Highlighter(), &ScriptEditor->IniHighlighter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceFileEdit, ::testing::ValuesIn(EditCases),
                         [](const auto &I) { return std::string(I.param.Name); });

// Button2 closes the editor without confirming, so only the fetch is sent and EditBuffer stays
// empty.
TEST_F(MaintenanceTools, CancelledEditUploadsNothing) {
  Peer.On(GetFileRequest("c:\\kvx.ini"), GetFileReply("[general]\r\n"));
  ModalAnswer Answer(*ScriptEditor, [] {
    TypeLineAtEnd("lost=1");
    ScriptEditor->Button2->clicked();
  });
  MainForm->EditIniButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return Answer.Shown; }));
  DrainCommands();
  EXPECT_EQ(Peer.Received(), AfterConnect() + GetFileRequest("c:\\kvx.ini"));
  EXPECT_EQ(MainForm->EditBuffer, "");
  EXPECT_TRUE(Dialogs->Seen.empty());
}

// The file holds a NUL byte and also the sequence the editor shows in place of NUL, so an edited
// copy could not tell them apart. The app refuses it with one message, the editor never opens and
// no upload follows.
TEST_F(MaintenanceTools, TextTheEditorCannotGiveBackIsRefusedAndNothingUploaded) {
  // A NUL byte beside the character that stands for NUL in the editor.
  Peer.On(GetFileRequest("c:\\config.txt"), GetFileReply(Bytes("a=\0\xe2\x90\x80\r\n", 8)));
  ModalAnswer Answer(*ScriptEditor, [] { ScriptEditor->OKButton->clicked(); });
  MainForm->Editconfigtxtbutton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return !Infos().empty(); }));
  DrainCommands();
  EXPECT_FALSE(Answer.Shown);
  EXPECT_EQ(Infos(), std::vector<std::string>{"This file holds bytes the editor cannot show "
                                              "unchanged, so it is not opened for editing."});
  EXPECT_EQ(Peer.Received(), AfterConnect() + GetFileRequest("c:\\config.txt"));
  EXPECT_TRUE(MainForm->Connected);
}

// The second ModalAnswer is armed from inside the first action, so it answers only the editor's
// second opening. EditBuffer ends with the second file, while the first upload still carried the
// first edit's bytes.
TEST_F(MaintenanceTools, SecondEditDoesNotChangeTheQueuedUpload) {
  // Both fetches are queued before the first editor opens, so the first
  // upload is still queued when the second edit is confirmed.
  Peer.On(GetFileRequest("c:\\kvx.ini"), GetFileReply("a=1\n"))
      .On(GetFileRequest("c:\\config.txt"), GetFileReply("b=1\n"))
      .On(PutFileRequest("c:\\kvx.ini", "a=1\nfirst\n"), Wire().U8(0))
      .On(PutFileRequest("c:\\config.txt", "b=1\nsecond\n"), Wire().U8(0));
  std::unique_ptr<ModalAnswer> Second;
  ModalAnswer First(*ScriptEditor, [&] {
    TypeLineAtEnd("first");
    Second = std::make_unique<ModalAnswer>(*ScriptEditor, [] {
      TypeLineAtEnd("second");
      ScriptEditor->OKButton->clicked();
    });
    ScriptEditor->OKButton->clicked();
  });
  MainForm->EditIniButton->clicked();
  MainForm->Editconfigtxtbutton->clicked();
  ASSERT_TRUE(WaitReceived(AfterConnect() + GetFileRequest("c:\\kvx.ini") +
                           GetFileRequest("c:\\config.txt") +
                           PutFileRequest("c:\\kvx.ini", "a=1\nfirst\n") +
                           PutFileRequest("c:\\config.txt", "b=1\nsecond\n")))
      << test::Hex(Peer.Received());
  DrainCommands();
  EXPECT_EQ(MainForm->EditBuffer, "b=1\nsecond\n");
  EXPECT_TRUE(Dialogs->Seen.empty());
}

// A nonzero upload status gives one message; the connection and the edit button stay usable.
TEST_F(MaintenanceTools, UploadRefusedByTheControllerIsReportedAndTheConnectionKept) {
  Peer.On(GetFileRequest("c:\\kvx.ini"), GetFileReply("a=1"))
      .On(PutFileRequest("c:\\kvx.ini", "a=1"), Wire().U8(1));
  ModalAnswer Answer(*ScriptEditor, [] { ScriptEditor->OKButton->clicked(); });
  MainForm->EditIniButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return !Infos().empty(); }));
  DrainCommands();
  EXPECT_EQ(Infos(), std::vector<std::string>{"Unable to upload ini file"});
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_TRUE(MainForm->EditIniButton->get_sensitive());
}

// The peer takes the upload and closes without replying. The app shows the upload message alone,
// with no second message for the lost connection, and disables the edit and OK buttons.
TEST_F(MaintenanceTools, UploadLostWithTheConnectionDisconnectsWithOneMessage) {
  Peer.On(GetFileRequest("c:\\kvx.ini"), GetFileReply("a=1"))
      .Expect(PutFileRequest("c:\\kvx.ini", "a=1"))
      .Drop();
  ModalAnswer Answer(*ScriptEditor, [] { ScriptEditor->OKButton->clicked(); });
  MainForm->EditIniButton->clicked();
  ASSERT_TRUE(WaitDisconnected());
  DrainCommands();
  EXPECT_EQ(Infos(), std::vector<std::string>{"Unable to upload ini file"});
  EXPECT_FALSE(MainForm->EditIniButton->get_sensitive());
  EXPECT_FALSE(ScriptEditor->OKButton->get_sensitive());
}

// The reply starts with a 32-bit 100, but only five bytes follow before the peer closes, so the
// fetch never completes: the app shows only the connection message and opens no editor.
TEST_F(MaintenanceTools, FetchLostHalfWayDisconnectsWithOneMessageAndOpensNoEditor) {
  Peer.Expect(GetFileRequest("c:\\config.txt")).Reply(Wire().U32(100).Raw("hdmi_")).Drop();
  ModalAnswer Answer(*ScriptEditor, [] { ScriptEditor->OKButton->clicked(); });
  MainForm->Editconfigtxtbutton->clicked();
  ASSERT_TRUE(WaitDisconnected());
  DrainCommands();
  EXPECT_FALSE(Answer.Shown);
  EXPECT_EQ(Infos(), std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_EQ(Peer.Received(), AfterConnect() + GetFileRequest("c:\\config.txt"));
}

// The logout is queued first, and the fetch behind it runs after the connection has ended, sending
// and showing nothing.
TEST_F(MaintenanceTools, FetchThatFindsNoConnectionShowsNothing) {
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  // Queued behind the logout: it runs once the connection has ended.
  MainForm->DisconnectButton->clicked();
  MainForm->EditIniButton->clicked();
  ASSERT_TRUE(WaitDisconnected());
  DrainCommands();
  // The disconnect ended it; the fetch behind it repeats nothing.
  EXPECT_TRUE(Infos().empty());
  EXPECT_EQ(Peer.Received(), AfterConnect() + test::LogoutRequest());
}

// Time zone.

std::vector<std::string> ManyZones() {
  // Fifty zones, Zone/City10 to Zone/City59, so City40 sits at index 30 and City42 at 32.
  std::vector<std::string> Z;
  for (int I = 10; I < 60; ++I)
    Z.push_back("Zone/City" + std::to_string(I));
  return Z;
}

TEST_F(MaintenanceTools, TimezoneListShowsTheCurrentZoneInViewAndSendsTheChosenOne) {
  std::vector<std::string> Zones = ManyZones();
  Peer.On(ZoneListRequest(), ZoneListReply("zone/CITY40", Zones))
      .On(SetZoneRequest("Zone/City42"), Wire().U8(0));
  std::vector<std::string> Listed;
  int Selected = -2, TopRow = -1;
  // The row under point (1, 1) of the view is the topmost visible one, or -1 when no row is there.
  auto TopVisibleRow = [] {
    Gtk::TreeModel::Path Top;
    Gtk::TreeViewColumn *Column;
    int CellX, CellY;
    if (!TimezoneForm->TimezoneList.View().get_path_at_pos(1, 1, Top, Column, CellX, CellY))
      return -1;
    return Top[0];
  };
  // Ready holds once row 30 has been scrolled to the top, so the action sees the list as a user
  // would; clicking row 32 chooses Zone/City42.
  ModalAnswer Answer(
      *TimezoneForm,
      [&] {
        Listed = TimezoneForm->TimezoneList.Items();
        Selected = TimezoneForm->TimezoneList.ItemIndex();
        TopRow = TopVisibleRow();
        test::ClickTreeRow(TimezoneForm->TimezoneList.View(), 32);
        TimezoneForm->OKButton->clicked();
      },
      [&] { return TopVisibleRow() == 30; });
  MainForm->ChooseTimezoneButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return !Infos().empty(); }));
  DrainCommands();
  EXPECT_EQ(Listed, Zones);
  EXPECT_EQ(Selected, 30); // found whatever its letter case
  EXPECT_EQ(TopRow, 30);
  EXPECT_EQ(Infos(), std::vector<std::string>{"Timezone successfully updated"});
  EXPECT_EQ(Peer.Received(), AfterConnect() + ZoneListRequest() + SetZoneRequest("Zone/City42"));
  EXPECT_FALSE(TimezoneForm->Visible());
}

struct NoZoneSentCase {
  const char *Name;
  const char *Current;
  std::function<void()> Answer;
  // The index selected when the window opens: -1 when the current zone is not listed, 1 for
  // Europe/Paris.
  int Selected;
};

const NoZoneSentCase NoZoneSent[] = {
    {"current_zone_not_listed_then_ok", "Mars/Olympus", [] { TimezoneForm->OKButton->clicked(); },
     -1},
    {"cancel", "Europe/Paris", [] { TimezoneForm->CancelButton->clicked(); }, 1},
};

class TimezoneNotSent : public MaintenanceTools,
                        public ::testing::WithParamInterface<NoZoneSentCase> {};

// Neither case sends a zone: only the list request goes out and no box is shown.
TEST_P(TimezoneNotSent, SendsNoZone) {
  const NoZoneSentCase &C = GetParam();
  Peer.On(ZoneListRequest(), ZoneListReply(C.Current, {"Europe/London", "Europe/Paris"}));
  int Selected = -2;
  ModalAnswer Answer(*TimezoneForm, [&] {
    Selected = TimezoneForm->TimezoneList.ItemIndex();
    C.Answer();
  });
  MainForm->ChooseTimezoneButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return Answer.Shown; }));
  DrainCommands();
  EXPECT_EQ(Selected, C.Selected);
  EXPECT_EQ(Peer.Received(), AfterConnect() + ZoneListRequest());
  EXPECT_TRUE(Dialogs->Seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TimezoneNotSent, ::testing::ValuesIn(NoZoneSent),
                         [](const auto &I) { return std::string(I.param.Name); });

// A list status of 1 gives a message and no window. Then, with the list accepted, a zone status of
// 2 gives a second message; both leave the connection up.
TEST_F(MaintenanceTools, TimezoneFailuresAreReportedAndTheConnectionKept) {
  // The list refused: no window.
  Peer.On(ZoneListRequest(), ZoneListReply("UTC", {"UTC"}, 1));
  ModalAnswer Answer(*TimezoneForm, [] { TimezoneForm->OKButton->clicked(); });
  MainForm->ChooseTimezoneButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return Infos().size() == 1; }));
  DrainCommands();
  EXPECT_FALSE(Answer.Shown);
  EXPECT_EQ(Infos().back(), "Unable to get list of timezones from the device.");

  // The zone refused.
  Peer.On(ZoneListRequest(), ZoneListReply("UTC", {"UTC"})).On(SetZoneRequest("UTC"), Wire().U8(2));
  ModalAnswer Again(*TimezoneForm, [] { TimezoneForm->OKButton->clicked(); });
  MainForm->ChooseTimezoneButton->clicked();
  ASSERT_TRUE(PumpUntil([&] { return Infos().size() == 2; }));
  DrainCommands();
  EXPECT_EQ(Infos().back(), "Error: Unable to update the timezone");
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_EQ(Peer.Received(),
            AfterConnect() + ZoneListRequest() + ZoneListRequest() + SetZoneRequest("UTC"));
}

// Image vault.

TEST_F(MaintenanceTools, VaultProgressFollowsTheTextsUntilTheOutcome) {
  // Eleven zero bytes, one for each of files 2 to 12; Files then ends with 40, which the window
  // shows as the compression percentage.
  Wire Files;
  for (int I = 2; I <= 12; ++I)
    Files.U8(0);
  // The peer answers in three parts, and Gate holds each later part until Release, so the window
  // can be read in between. First comes a count of 12 with one byte, shown as File 1 of 12, then
  // the remaining files and 40, and last 100 and status 0.
  Peer.Expect(VaultRequest())
      .Reply(Wire().U16(12).U8(0))
      .Gate()
      .Reply(Files.U8(40))
      .Gate()
      .Reply(Wire().U8(100).U8(0));
  MainForm->CreateVault->clicked();
  // The YesNo confirmation is the only box, and the progress window is open with OK disabled
  // before any reply.
  ASSERT_EQ(Dialogs->Seen.size(), 1u);
  EXPECT_EQ(Dialogs->Seen[0].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Dialogs->Seen[0].Caption, "Create Vault");
  EXPECT_EQ(Dialogs->Seen[0].Text, "Are you sure you want to create the vault?");
  EXPECT_TRUE(VaultProgressForm->Visible());
  EXPECT_FALSE(VaultProgressForm->Button1->get_sensitive());

  auto *Form = VaultProgressForm;
  ASSERT_TRUE(PumpUntil([&] { return Form->Label1->get_text() == "File 1 of 12"; }));
  EXPECT_EQ(Form->ProgressMaximum(), 12);
  EXPECT_EQ(Form->ProgressPosition(), 1);
  // Position 1 of maximum 12 gives a bar fraction of 1/12.
  EXPECT_DOUBLE_EQ(Form->ProgressBar1->get_fraction(), 1.0 / 12);
  EXPECT_FALSE(Form->Button1->get_sensitive());
  Peer.Release();

  ASSERT_TRUE(
      PumpUntil([&] { return Form->Label1->get_text() == "Compressing vault: 40% complete"; }));
  EXPECT_EQ(Form->ProgressMaximum(), 100);
  EXPECT_EQ(Form->ProgressPosition(), 40);
  EXPECT_DOUBLE_EQ(Form->ProgressBar1->get_fraction(), 0.4);
  EXPECT_FALSE(Form->Button1->get_sensitive());
  Peer.Release();

  ASSERT_TRUE(PumpUntil([&] { return Form->Label1->get_text() == "Vault successfully created"; }));
  EXPECT_DOUBLE_EQ(Form->ProgressBar1->get_fraction(), 1.0);
  EXPECT_TRUE(Form->Button1->get_sensitive());
  EXPECT_EQ(Infos(), std::vector<std::string>{});
  // OK hides the window, and only one vault request was sent in all.
  Form->Button1->clicked();
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(Peer.Received(), AfterConnect() + VaultRequest());
}

TEST_F(MaintenanceTools, VaultRefusedByTheControllerIsWrittenIntoTheWindow) {
  // One file and a final status of 1: the failure goes into the window's label, with OK enabled,
  // rather than into a box.
  Peer.On(VaultRequest(), Wire().U16(1).U8(0).U8(100).U8(1));
  MainForm->CreateVault->clicked();
  ASSERT_TRUE(PumpUntil(
      [] { return VaultProgressForm->Label1->get_text() == "Failed to create the vault"; }));
  DrainCommands();
  EXPECT_TRUE(VaultProgressForm->Button1->get_sensitive());
  EXPECT_TRUE(Infos().empty());
  EXPECT_TRUE(MainForm->Connected);

  // Shown again, the bar starts from nothing and OK waits for the outcome.
  VaultProgressForm->Button1->clicked();
  // The second run starts from position 0 with OK disabled until the held reply is released.
  Peer.Expect(VaultRequest()).Gate().Reply(Wire().U16(0).U8(100).U8(0));
  MainForm->CreateVault->clicked();
  EXPECT_EQ(VaultProgressForm->ProgressPosition(), 0);
  EXPECT_FALSE(VaultProgressForm->Button1->get_sensitive());
  Peer.Release();
  ASSERT_TRUE(PumpUntil(
      [] { return VaultProgressForm->Label1->get_text() == "Vault successfully created"; }));
}

TEST_F(MaintenanceTools, VaultLostWithTheConnectionEndsDisconnectedWithOneMessage) {
  // The peer announces 3 files and then closes. The window shows the failure, OK becomes usable
  // and one connection message is shown.
  Peer.Expect(VaultRequest()).Reply(Wire().U16(3).U8(0)).Drop();
  MainForm->CreateVault->clicked();
  ASSERT_TRUE(WaitDisconnected());
  DrainCommands();
  EXPECT_EQ(VaultProgressForm->Label1->get_text(), "Failed to create the vault");
  EXPECT_TRUE(VaultProgressForm->Button1->get_sensitive());
  EXPECT_EQ(Infos(), std::vector<std::string>{"The connection to the server has been lost"});
}

// A vault command that also hands over a text of a kind the window does not know.
class TOddVaultCommand : public TKVXCreateImageVaultCommand {
public:
  using TKVXCreateImageVaultCommand::TKVXCreateImageVaultCommand;

protected:
  // Reads the normal reply, then reports one more text of a kind the window does not know. The
  // recorded labels show that it leaves the last label and the 100/100 bar unchanged.
  bool ReadReply() override {
    bool Done = TKVXCreateImageVaultCommand::ReadReply();
    ReportProgress("INDEXING,7,9", CommandThread);
    return Done;
  }
};

TEST_F(MaintenanceTools, VaultTextOfAnotherKindChangesNothing) {
  Peer.On(VaultRequest(), Wire().U16(0).U8(55).U8(100).U8(0));
  std::vector<std::string> Labels;
  // Built and sent directly, so its ProgressFunction can record the window after every report.
  auto Command = std::make_unique<TOddVaultCommand>(DeviceSocket);
  Command->ProgressFunction = [&] {
    MainForm->VaultProgress();
    Labels.push_back(VaultProgressForm->Label1->get_text() + " " +
                     std::to_string(VaultProgressForm->ProgressPosition()) + "/" +
                     std::to_string(VaultProgressForm->ProgressMaximum()));
  };
  bool Done = false;
  SendCommand(std::move(Command), [&] {
    // Takes the finished command back from the command thread before Done is set.
    CommandThread->TakeCurrentCommand<TOddVaultCommand>();
    Done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return Done; }));
  EXPECT_EQ(Labels, (std::vector<std::string>{"Compressing vault: 55% complete 55/100",
                                              "Compressing vault: 100% complete 100/100",
                                              "Compressing vault: 100% complete 100/100"}));
}

// Reboot.

TEST_F(MaintenanceTools, AnsweringNoQueuesNothing) {
  // Both confirmations are declined: no vault window, no reboot, and nothing sent after
  // connecting.
  Dialogs->Answers = {false, false};
  MainForm->CreateVault->clicked();
  MainForm->RebootDevice->clicked();
  DrainCommands();
  ASSERT_EQ(Dialogs->Seen.size(), 2u);
  EXPECT_EQ(Dialogs->Seen[1].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Dialogs->Seen[1].Caption, "Reboot Device");
  EXPECT_EQ(Dialogs->Seen[1].Text, "Are you sure you want to reboot the device?");
  EXPECT_FALSE(VaultProgressForm->Visible());
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_EQ(Peer.Received(), AfterConnect());
}

struct RebootCase {
  const char *Name;
  bool Answered;
};

class Reboot : public MaintenanceTools, public ::testing::WithParamInterface<RebootCase> {};

// Whether the reboot is answered or its reply is lost, the app disconnects without a box; only an
// answered reboot is followed by a logout.
TEST_P(Reboot, DisconnectsWithoutAMessage) {
  if (GetParam().Answered)
    Peer.On(RebootRequest(), Wire().U8(0)).On(test::LogoutRequest(), Wire().U8(0));
  else
    Peer.Expect(RebootRequest()).Drop();
  MainForm->RebootDevice->clicked();
  ASSERT_TRUE(WaitDisconnected());
  DrainCommands();
  EXPECT_TRUE(Infos().empty());
  EXPECT_FALSE(MainForm->RebootDevice->get_sensitive());
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
  // A failed reply leaves the link unusable: no logout is written on it.
  EXPECT_EQ(Peer.Received(), AfterConnect() + RebootRequest() +
                                 (GetParam().Answered ? test::LogoutRequest() : Bytes()));
  EXPECT_EQ(MainForm->ListBox1.Count(), 1); // the device list is kept
}

// Two cases: an answered reboot and one whose reply is lost.
INSTANTIATE_TEST_SUITE_P(Cases, Reboot,
                         ::testing::Values(RebootCase{"answered", true},
                                           RebootCase{"reply_lost", false}),
                         [](const auto &I) { return std::string(I.param.Name); });

} // namespace
