/*
 * Tests the screen designer's script editing against a scripted fake controller (Peer): a page's
 * Script cell, the three pageset script menu items and the gauge property grid. Each test first
 * registers the requests it expects and the replies to give. It then arms AnswerEditor so a timer
 * answers the modal script editor, starts the edit, and checks the bytes sent, the text the editor
 * was given and the grid, log or message boxes left behind. Scripts held in a file go through
 * fetch, edit, upload and then a record or settings request. Inline scripts change only the cell.
 * A missing or empty script gets a template chosen by its kind.
 */
#include "designerfixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::Wire;

// Text the editor is given for a page whose script file is missing or empty, or whose inline
// script is empty; confirming without changes still sends it unchanged.
const char *const PageTemplate = "program pagescript;\r\nbegin\r\nend.";

// Each test starts with the designer open and connected, and with the editor's shows counted.
class DesignerScripts : public test::DesignerFixture {
protected:
  void SetUp() override {
    DesignerFixture::SetUp();
    // Page 1 is grid row 2 (Main, script main.pas), so tests working on row 2 need no gauge list
    // request; clearing Messages drops any boxes left by the load.
    Open(1);
    Messages.clear();
    // Tests that expect the editor never to open check this count stays 0.
    Shows = ScriptEditor->Window().signal_show().connect([this] { ++EditorShown; });
  }
  void TearDown() override {
    // Answering is still armed when the editor never came up, so both connections are cut before
    // the fixture goes and no timer or signal can reach it afterwards.
    Shows.disconnect();
    Answering.disconnect();
    DesignerFixture::TearDown();
  }

  // Selects page row Row (its gauges are listed) unless it is selected.
  void SelectPage(int Row) {
    // Selecting the row that is already selected sends no gauge list request, so no request is
    // expected for it.
    if (D().PageGrid.Row() == Row)
      return;
    // Grid rows count the header, so page index is Row - 1: row 3 asks for page 2's gauges,
    // answered with an empty list.
    Peer.On(test::GaugeListRequest(static_cast<uint8_t>(Row - 1), true), test::GaugeListReply({}));
    test::ClickTreeRow(D().PageGrid.View(), Row - 1);
    ExpectSent(test::GaugeListRequest(static_cast<uint8_t>(Row - 1), true));
  }
  // Opens the Script cell's editor of Row, types Typed over it unless null,
  // and presses its ellipsis button.
  void PressScriptEllipsis(int Row, const char *Typed = nullptr) {
    SelectPage(Row);
    // Column 2 is the Script column (Page, Name, Script, ...).
    D().PageGrid.EditCell(2, Row);
    // The cell editor appears only after the main loop runs, so the test waits for it before using
    // it.
    ASSERT_TRUE(PumpUntil([&] { return D().PageGrid.Editor() != nullptr; }));
    ASSERT_EQ(D().PageGrid.Editor()->Kind(), kvx::TCellEditorKind::Ellipsis);
    if (Typed)
      D().PageGrid.Editor()->Entry().set_text(Typed);
    D().PageGrid.Editor()->EllipsisButton().clicked();
    // The AnswerEditor timer answers the modal editor during this pumping; the remaining requests
    // are checked afterwards with ExpectSent.
    PumpFor(20);
  }
  // Answers the script editor once it is up: records its text, appends
  // Added and presses OK (or Cancel).
  // (A timer, not an idle callback: an idle callback that waits keeps the
  // main loop busy, and the pumping that leads to the editor never ends.)
  void AnswerEditor(const std::string &Added, bool Ok = true) {
    // Only one answerer may be armed at a time, or two timers could press buttons on the same
    // editor.
    Answering.disconnect();
    Answering = Glib::signal_timeout().connect(
        [this, Added, Ok] {
          // Returning true keeps the 10 ms timer polling until the editor's modal loop has
          // started.
          if (!ScriptEditor->InModalLoop())
            return true;
          // Text and highlighter are read before Added is appended, so tests see exactly what the
          // designer handed the editor.
          EditorText = ScriptEditor->SynEdit1.Text();
          EditorHighlighter = ScriptEditor->SynEdit1.Highlighter();
          auto Buffer = ScriptEditor->SynEdit1.View().get_buffer();
          Buffer->insert(Buffer->end(), Added);
          test::Press(Ok ? ScriptEditor->OKButton : ScriptEditor->Button2);
          // Returning false removes the timer, so each call answers exactly one editor.
          return false;
        },
        10);
  }
  // Needs at least one log line; the last line shows the most recent log message.
  std::string LastLog() { return D().Memo1.Line(D().Memo1.Count() - 1); }
  // Opens the scripts menu with its button and chooses Item.
  void Choose(Gtk::MenuItem &Item) {
    ASSERT_TRUE(test::Press(D().ScriptsMenuButton));
    // The menu items are enabled only while connected, so an insensitive item means the setup went
    // wrong.
    ASSERT_TRUE(Item.is_sensitive());
    Item.activate();
    // Closes the popup the button opened so it does not stay up over later steps.
    D().ScriptsPopup.popdown();
  }

  sigc::connection Shows, Answering;
  // How often the script editor window was shown since SetUp.
  int EditorShown = 0;
  // The editor's text as it opened, before anything was appended.
  std::string EditorText;
  const kvx::THighlighter *EditorHighlighter = nullptr;
};

TEST_F(DesignerScripts, PageFileScriptIsFetchedEditedUploadedThenTheRecordSent) {
  const std::string Text = "program main;\r\nbegin\r\nend.";
  Peer.On(test::GetFileRequest("c:\\scripts\\main.pas"), test::FileReply(Text))
      .On(test::PutFileRequest("c:\\scripts\\main.pas", Text + "\r\n"), test::Status())
      .On(test::PageRecordRequest(1, "Main", "main.pas", true, false), test::Status());
  AnswerEditor("\r\n");
  PressScriptEllipsis(2);
  ExpectSent(test::GetFileRequest("c:\\scripts\\main.pas") +
             test::PutFileRequest("c:\\scripts\\main.pas", Text + "\r\n") +
             test::PageRecordRequest(1, "Main", "main.pas", true, false));
  EXPECT_EQ(EditorText, Text);
  EXPECT_EQ(EditorHighlighter, &ScriptEditor->PascalHighlighter);
  EXPECT_EQ(D().ScriptText, Text + "\r\n");
  EXPECT_TRUE(D().ScriptIsFile);
  EXPECT_TRUE(Messages.empty());
}

// One case of a page script file that yields no text to edit.
struct MissingFileCase {
  const char *Name;
  const char *Typed; // over the cell before the ellipsis; null keeps main.pas
  // The controller's answer to the fetch; a second argument of FileReply marks a failed fetch.
  Bytes Reply;
  const char *Log;   // the log's last line afterwards
};

// A failed fetch logs "Failed to get script for <path>". An empty file fetched with no failure
// logs nothing new, so the last line is still the load's page count. A typed name keeps its case
// in the path.
const MissingFileCase MissingFiles[] = {
    {"not_delivered", nullptr, test::FileReply("", 1),
     "Failed to get script for c:\\scripts\\main.pas"},
    {"empty_file", nullptr, test::FileReply(""), "There are 4 pages in the controller."},
    {"typed_name_any_case", "dash.Pas", test::FileReply("", 2),
     "Failed to get script for c:\\scripts\\dash.Pas"},
};

class PageFileWithoutText : public DesignerScripts,
                            public ::testing::WithParamInterface<MissingFileCase> {};

// Whatever the cause, the editor gets PageTemplate, and confirming it unchanged still uploads it
// because the file has no text yet.
TEST_P(PageFileWithoutText, GetsTheTemplateAndConfirmingCreatesTheFile) {
  const MissingFileCase &C = GetParam();
  std::string Name = C.Typed ? C.Typed : "main.pas";
  std::string Remote = "c:\\scripts\\" + Name;
  // A typed name ends the cell's edit before the button: the record goes first.
  Bytes Typed = C.Typed ? test::PageRecordRequest(1, "Main", Name, true, false) : Bytes();
  if (C.Typed)
    Peer.On(Typed, test::Status());
  Peer.On(test::GetFileRequest(Remote), C.Reply)
      .On(test::PutFileRequest(Remote, PageTemplate), test::Status())
      .On(test::PageRecordRequest(1, "Main", Name, true, false), test::Status());
  AnswerEditor("");
  PressScriptEllipsis(2, C.Typed);
  ExpectSent(Typed + test::GetFileRequest(Remote) + test::PutFileRequest(Remote, PageTemplate) +
             test::PageRecordRequest(1, "Main", Name, true, false));
  EXPECT_EQ(EditorText, PageTemplate);
  EXPECT_EQ(LastLog(), C.Log);
  // The cell keeps the name, typed or not.
  EXPECT_EQ(D().PageGrid.Cells(2, 2), Name);
}

// The case's Name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, PageFileWithoutText, ::testing::ValuesIn(MissingFiles),
                         [](const auto &I) { return std::string(I.param.Name); });

// Cancelling skips the upload, but the page record still goes out.
TEST_F(DesignerScripts, CancelledFileEditUploadsNothing) {
  Peer.On(test::GetFileRequest("c:\\scripts\\main.pas"), test::FileReply("x"))
      .On(test::PageRecordRequest(1, "Main", "main.pas", true, false), test::Status());
  AnswerEditor("changed", false);
  PressScriptEllipsis(2);
  // The cell's edit still ends, sending the record as the cell shows it.
  ExpectSent(test::GetFileRequest("c:\\scripts\\main.pas") +
             test::PageRecordRequest(1, "Main", "main.pas", true, false));
}

// A name typed before the button is sent as the cell's edit ends, so a
// cancelled script edit leaves no unsent name in the cell.
TEST_F(DesignerScripts, NameTypedBeforeTheEllipsisIsSentThoughTheEditIsCancelled) {
  // The same record is expected twice: once as the typed name ends the cell edit, and again after
  // the editor closes.
  const Bytes Record = test::PageRecordRequest(1, "Main", "dash.pas", true, false);
  Peer.On(Record, test::Status())
      .On(test::GetFileRequest("c:\\scripts\\dash.pas"), test::FileReply("program dash;"))
      .On(Record, test::Status());
  AnswerEditor("changed", false);
  PressScriptEllipsis(2, "dash.pas");
  ExpectSent(Record + test::GetFileRequest("c:\\scripts\\dash.pas") + Record);
  EXPECT_EQ(EditorText, "program dash;");
  EXPECT_EQ(D().PageGrid.Cells(2, 2), "dash.pas");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerScripts, FetchThatTheConnectionFailsEditsAndUploadsNothing) {
  // Drop closes the connection on this request, so the designer disconnects and shows a box
  // instead of opening the editor.
  Peer.Expect(test::GetFileRequest("c:\\scripts\\main.pas")).Drop();
  PressScriptEllipsis(2);
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  // Settle lets the events still queued after the disconnect run before the checks.
  Settle();
  EXPECT_EQ(EditorShown, 0);
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to download script"});
  // Sent holds everything sent during setup, so only the fetch may follow it.
  EXPECT_EQ(Peer.Received(), Sent + test::GetFileRequest("c:\\scripts\\main.pas"));
}

// A fetched file whose bytes the editor cannot hold unchanged is refused before the editor opens;
// only the record from the ended cell edit follows the fetch.
TEST_F(DesignerScripts, FileTheEditorCannotGiveBackIsNotEdited) {
  Peer.On(test::GetFileRequest("c:\\scripts\\main.pas"),
          test::FileReply(std::string("\0\xe2\x90\x80", 4)))
      .On(test::PageRecordRequest(1, "Main", "main.pas", true, false), test::Status());
  PressScriptEllipsis(2);
  ExpectSent(test::GetFileRequest("c:\\scripts\\main.pas") +
             test::PageRecordRequest(1, "Main", "main.pas", true, false));
  EXPECT_EQ(EditorShown, 0);
  EXPECT_EQ(Messages, std::vector<std::string>{"This file holds bytes the editor cannot show "
                                               "unchanged, so it is not opened for editing."});
}

// Row 3 (Boost) holds its script text in the cell, so nothing is fetched or uploaded; the record
// carries the edited text and Boost's flags 1 and 1.
TEST_F(DesignerScripts, InlineScriptIsEditedInTheCell) {
  const std::string Before = "program boost;\r\nbegin\r\nend.";
  const std::string After = Before + "\r\n{ more }";
  SelectPage(3);
  Peer.On(test::PageRecordRequest(2, "Boost", After, true, true), test::Status());
  AnswerEditor("\r\n{ more }");
  PressScriptEllipsis(3);
  ExpectSent(test::PageRecordRequest(2, "Boost", After, true, true));
  EXPECT_EQ(EditorText, Before);
  EXPECT_FALSE(D().ScriptIsFile);
  // The edited text replaces the cell's value.
  EXPECT_EQ(D().PageGrid.Cells(2, 3), After);
}

// Row 1 (Always) has an empty Script cell and flags 0 and 0.
TEST_F(DesignerScripts, EmptyInlineScriptGetsTheTemplate) {
  SelectPage(1);
  Peer.On(test::PageRecordRequest(0, "Always", PageTemplate, false, false), test::Status());
  AnswerEditor("");
  PressScriptEllipsis(1);
  ExpectSent(test::PageRecordRequest(0, "Always", PageTemplate, false, false));
  EXPECT_EQ(EditorText, PageTemplate);
}

TEST_F(DesignerScripts, InlineScriptConfirmedUnchangedOrCancelledSendsNothing) {
  // Runs once confirming and once cancelling; neither changes the text, so nothing may be sent.
  for (bool Ok : {true, false}) {
    AnswerEditor("", Ok);
    // Only the first pass selects row 3 and sends a gauge list request; PressScriptEllipsis
    // already checks that request.
    PressScriptEllipsis(3);
    // Waiting for EditorText proves the editor was answered; clearing it lets the second pass wait
    // again.
    ASSERT_TRUE(PumpUntil([&] { return !EditorText.empty(); }));
    EditorText.clear();
    ExpectNothingSent();
  }
}

// One of the three pageset script menu items.
struct PagesetCase {
  const char *Name;
  // Pointer to the designer's menu item this case chooses.
  Gtk::MenuItem TScreenDesigner::*Item;
  // Caption, prompt and preset value expected in the name input box; the preset is the name from
  // the load.
  const char *Title, *Prompt, *Preset;
  // Unlike PageTemplate, these templates end with "\r\n".
  const char *Template;
  // The settings for the new name "new.pas", then what else goes out.
  Bytes Settings, After;
};

// The settings carry each script name in a fixed slot, and the chosen one is replaced by new.pas;
// only the data row script sends a further request after the settings.
const PagesetCase PagesetCases[] = {
    {"startup", &TScreenDesigner::StartupScriptItem, "Startup Script",
     "Specify Startup Script name", "start.pas", "program startup;\r\nbegin\r\nend.\r\n",
     test::SettingsRequest(800, 480, "global.pas", "new.pas", "rows.pas", "speeduino"), ""},
    {"global", &TScreenDesigner::GlobalScriptItem, "Global Script", "Specify Global Script name",
     "global.pas", "program globalscript;\r\nbegin\r\nend.\r\n",
     test::SettingsRequest(800, 480, "new.pas", "start.pas", "rows.pas", "speeduino"), ""},
    {"data_row", &TScreenDesigner::DataRowScriptItem, "Data Row Script",
     "Specify Data Row Script name", "rows.pas", "program datarowscript;\r\nbegin\r\nend.\r\n",
     test::SettingsRequest(800, 480, "global.pas", "start.pas", "new.pas", "speeduino"),
     Wire().U16(57)},
};

class PagesetScript : public DesignerScripts, public ::testing::WithParamInterface<PagesetCase> {
protected:
  // Applies the case's pointer to member to the designer under test.
  Gtk::MenuItem &Item() { return D().*(GetParam().Item); }
};

TEST_P(PagesetScript, ConfirmedEditUploadsThenSendsTheSettings) {
  const PagesetCase &C = GetParam();
  const std::string Remote = "c:\\scripts\\new.pas";
  // Answers the name input box with new.pas.
  Inputs = {"new.pas"};
  // The fetch fails, so the editor gets the case's template and confirming uploads it.
  Peer.On(test::GetFileRequest(Remote), test::FileReply("", 1))
      .On(test::PutFileRequest(Remote, C.Template), test::Status())
      .On(C.Settings, test::Status());
  if (!C.After.empty())
    Peer.On(C.After, test::Status());
  AnswerEditor("");
  Choose(Item());
  ExpectSent(test::GetFileRequest(Remote) + test::PutFileRequest(Remote, C.Template) + C.Settings +
             C.After);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Caption, C.Title);
  EXPECT_EQ(Seen[0].Text, C.Prompt);
  EXPECT_EQ(Seen[0].Value, C.Preset);
  EXPECT_EQ(EditorText, C.Template);
  // For pageset scripts the failure is logged without the path.
  EXPECT_EQ(LastLog(), "Failed to get script");
}

TEST_P(PagesetScript, CancelledEditorSendsNothingMoreButKeepsTheName) {
  const PagesetCase &C = GetParam();
  Inputs = {"new.pas"};
  Peer.On(test::GetFileRequest("c:\\scripts\\new.pas"), test::FileReply("begin end."));
  AnswerEditor("", false);
  Choose(Item());
  ExpectSent(test::GetFileRequest("c:\\scripts\\new.pas"));
  EXPECT_EQ(EditorText, "begin end.");
  // Gives any late request time to go out before checking that none did.
  PumpFor(100);
  ExpectNothingSent();
  // Picks the designer field that matches the case's menu item.
  std::string Stored = C.Item == &TScreenDesigner::StartupScriptItem ? D().StartupScript
                       : C.Item == &TScreenDesigner::GlobalScriptItem ? D().GlobalScript
                                                                       : D().DataRowScript;
  EXPECT_EQ(Stored, "new.pas");
}

TEST_P(PagesetScript, CancelledNameSendsNothing) {
  // Declines the name input box, so nothing is fetched and no editor opens.
  Answers = {false};
  Choose(Item());
  ExpectNothingSent();
  EXPECT_EQ(EditorShown, 0);
}

INSTANTIATE_TEST_SUITE_P(Items, PagesetScript, ::testing::ValuesIn(PagesetCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(DesignerScripts, PagesetFetchThatTheConnectionFailsOpensNoEditor) {
  // The preset name start.pas is kept, so the fetch asks for it; dropping the connection there
  // opens no editor.
  Peer.Expect(test::GetFileRequest("c:\\scripts\\start.pas")).Drop();
  Choose(D().StartupScriptItem);
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  EXPECT_EQ(EditorShown, 0);
  // Messages holds the input box's prompt as well as the failure box.
  EXPECT_EQ(Messages, (std::vector<std::string>{"Specify Startup Script name",
                                                "Unable to download script"}));
}

// The fetched text goes back unchanged, the connection drops on the upload, and no settings
// request may follow.
TEST_F(DesignerScripts, FailedPagesetUploadSendsNoSettings) {
  Peer.On(test::GetFileRequest("c:\\scripts\\start.pas"), test::FileReply("begin end."))
      .Expect(test::PutFileRequest("c:\\scripts\\start.pas", "begin end.")).Drop();
  AnswerEditor("");
  Choose(D().StartupScriptItem);
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  EXPECT_EQ(Messages, (std::vector<std::string>{"Specify Startup Script name",
                                                "Unable to upload script"}));
  EXPECT_EQ(Peer.Received(), Sent + test::GetFileRequest("c:\\scripts\\start.pas") +
                                 test::PutFileRequest("c:\\scripts\\start.pas", "begin end."));
}

// A gauge script property's name and the template its empty value should get.
struct GaugeTemplateCase {
  const char *Property;
  const char *Template;
};

// A lowercase name and TouchScript expect no template, so the editor gets empty text for them.
const GaugeTemplateCase GaugeTemplates[] = {
    {"ActionScript", "program action;\r\nbegin\r\nend."},
    {"ColourScript", "function colourname : string;\r\nbegin\r\n  Result := 'blackwhite';\r\n"
                     "end;\r\n\r\nbegin\r\nend."},
    {"FlashScript", "function flashexpression : integer;\r\nbegin\r\n  Result := 250;\r\nend;"
                    "\r\n\r\nbegin\r\nend."},
    {"BooleanScript", "function booleanexpression : boolean;\r\nbegin\r\n  Result := true;\r\n"
                      "end;\r\n\r\nbegin\r\nend."},
    {"actionscript", ""},
    {"TouchScript", ""},
};

class GaugeScript : public DesignerScripts,
                    public ::testing::WithParamInterface<GaugeTemplateCase> {};

// No widget of the designer leads here yet: the property grid's ellipsis
// button starts this edit for script properties.
TEST_P(GaugeScript, EmptyInlineValueGetsItsPropertysTemplate) {
  // Builds a one-row property grid: column 0 the property name, column 1 the type, column 2 the
  // still-empty value; row 1 is selected for StartGaugeScriptEdit.
  D().PropertyGrid.SetRowCount(2);
  D().PropertyGrid.SetCells(0, 1, GetParam().Property);
  D().PropertyGrid.SetCells(1, 1, "script");
  D().PropertyGrid.SetRow(1);
  AnswerEditor("x");
  D().StartGaugeScriptEdit();
  EXPECT_EQ(EditorText, GetParam().Template);
  // An inline value changes only the grid; the appended "x" lands after the template.
  EXPECT_EQ(D().PropertyGrid.Cells(2, 1), std::string(GetParam().Template) + "x");
  ExpectNothingSent();
}

// No name generator is given, so these cases are numbered.
INSTANTIATE_TEST_SUITE_P(Properties, GaugeScript, ::testing::ValuesIn(GaugeTemplates));

// A value ending in .PAS in any case is fetched as a file; the failed fetch gives ActionScript's
// template, which is uploaded under the name as typed.
TEST_F(DesignerScripts, GaugeFileScriptIsFetchedAndUploaded) {
  D().PropertyGrid.SetRowCount(2);
  D().PropertyGrid.SetCells(0, 1, "ActionScript");
  D().PropertyGrid.SetCells(2, 1, "touch.PAS");
  D().PropertyGrid.SetRow(1);
  Peer.On(test::GetFileRequest("c:\\scripts\\touch.PAS"), test::FileReply("", 1))
      .On(test::PutFileRequest("c:\\scripts\\touch.PAS", "program action;\r\nbegin\r\nend."),
          test::Status());
  AnswerEditor("");
  D().StartGaugeScriptEdit();
  ExpectSent(test::GetFileRequest("c:\\scripts\\touch.PAS") +
             test::PutFileRequest("c:\\scripts\\touch.PAS", "program action;\r\nbegin\r\nend."));
  EXPECT_EQ(LastLog(), "Failed to get script for c:\\scripts\\touch.PAS");
  // The cell keeps the file name, not the uploaded text.
  EXPECT_EQ(D().PropertyGrid.Cells(2, 1), "touch.PAS");
}

} // namespace
