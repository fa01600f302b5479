/*
 * Tests of the definitions editor: each test opens the window by telling the scripted peer how to
 * answer the definitions request, then edits cells, presses buttons or drives the colour chooser.
 * It then checks three things: the exact bytes sent (ExpectSent, ExpectNothingSent), the grid
 * cells and the recorded Messages or Seen dialogs. Grid row 0 is the header, so data row r holds
 * definition index r-1, and Cells takes the column first. Replies are registered with Peer.On
 * before the action that sends their request. Gate and Release hold a reply back so a test can act
 * while it is outstanding.
 */
#include "editorsfixture.h"

#include "chooserfixture.h"
#include "designer/colourpicker.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestDefinition;

class Definitions : public test::EditorsFixture {
protected:
  // Registers the reply, presses the designer's Definitions button, checks that only the request
  // went out, and waits until the view is realized so later clicks and cell edits reach a shown
  // grid.
  void OpenDefinitions(const std::vector<TestDefinition> &Table) {
    Peer.On(test::DefinitionsRequest(), test::DefinitionsReply(Table));
    ASSERT_TRUE(test::Press(D().DefinitionsButton));
    ExpectSent(test::DefinitionsRequest());
    ASSERT_TRUE(PumpUntil([&] { return Defs().DefinitionsGrid.View().get_realized(); }));
  }
  // Indexes 0 to 4 sit in grid rows 1 to 5; "Boost" at index 3 (row 4) is the name the duplicate
  // test collides with.
  std::vector<TestDefinition> FiveDefinitions() {
    return {{"RED", "255,0,0,128,0,0", "string"},
            {"Limit", "6500", "word"},
            {"Ratio", "1.5", "double"},
            {"Boost", "18", "word"},
            {"Title", "Race", "string"}};
  }
  kvx::TStringGrid &Grid() { return Defs().DefinitionsGrid; }
};

// After opening, the first data row is selected (Row 1) and SavedName holds its name; closing and
// reopening with an empty table leaves only the header, so no rows survive from the earlier open.
TEST_F(Definitions, OpenShowsTheTableNumberedFromZero) {
  OpenDefinitions({{"RED", "255,0,0,128,0,0", "string"}, {"Limit", "6500", "word"}});
  EXPECT_EQ(Defs().Caption(), "Definitions");
  EXPECT_EQ(GridRow(Grid(), 0),
            (std::vector<std::string>{"Index", "Name", "Definition", "Datatype"}));
  EXPECT_EQ(GridRows(Grid()), (std::vector<std::vector<std::string>>{
                                  {"0", "RED", "255,0,0,128,0,0", "string"},
                                  {"1", "Limit", "6500", "word"}}));
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Defs().SavedName, "RED");
  ASSERT_TRUE(test::Press(Defs().CloseButton));
  EXPECT_FALSE(Defs().Visible());
  OpenDefinitions({});
  EXPECT_EQ(Grid().RowCount(), 1);
}

// Add appends a placeholder row "NewDefinition", "0", "string", and a second Add is refused while
// that placeholder name still stands, so RowCount stays at header plus one.
TEST_F(Definitions, AddedRowIsSentOnceItHasANameOfItsOwn) {
  OpenDefinitions({});
  ASSERT_TRUE(test::Press(Defs().AddButton));
  EXPECT_EQ(GridRows(Grid()),
            (std::vector<std::vector<std::string>>{{"0", "NewDefinition", "0", "string"}}));
  ASSERT_TRUE(test::Press(Defs().AddButton));
  EXPECT_EQ(Messages, std::vector<std::string>{"Rename the last one you added first to avoid "
                                               "duplicate names."});
  EXPECT_EQ(Grid().RowCount(), 2);
  // An edit of another cell while the placeholder name stands sends nothing.
  TypeIntoCell(Grid(), 2, 1, "7");
  ExpectNothingSent();

  // Renaming the placeholder sends the whole row, including the "7" typed while it was unnamed, so
  // that earlier edit was kept in the grid though not sent.
  Peer.On(test::UpdateDefinitionRequest(0, {"Gear", "7", "string"}), test::Status());
  TypeIntoCell(Grid(), 1, 1, "Gear");
  ExpectSent(test::UpdateDefinitionRequest(0, {"Gear", "7", "string"}));
  // Once the placeholder is renamed, Add works again: the new row takes index 1 and becomes the
  // selected row (Row 2).
  ASSERT_TRUE(test::Press(Defs().AddButton));
  EXPECT_EQ(GridRow(Grid(), 2), (std::vector<std::string>{"1", "NewDefinition", "0", "string"}));
  EXPECT_EQ(Grid().Row(), 2);
}

// Add makes row 6 (index 5); "bOOST" matches "Boost" at index 3 regardless of case, so a message
// names index 3, nothing is sent, and the typed text and the cursor (column 1, row 6) stay for the
// user to correct.
TEST_F(Definitions, DuplicateNameInAnyCaseIsRefusedAndNothingSent) {
  OpenDefinitions(FiveDefinitions());
  ASSERT_TRUE(test::Press(Defs().AddButton));
  TypeIntoCell(Grid(), 1, 6, "bOOST");
  ExpectNothingSent();
  EXPECT_EQ(Messages, std::vector<std::string>{"Your definition is a duplicate of index 3. Please "
                                               "rename your definition. Not saving this "
                                               "definition."});
  EXPECT_EQ(Grid().Cells(1, 6), "bOOST");
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_EQ(Grid().Row(), 6);

  // A distinct name then sends index 5 with the placeholder's default definition and datatype.
  Peer.On(test::UpdateDefinitionRequest(5, {"Boost2", "0", "string"}), test::Status());
  TypeIntoCell(Grid(), 1, 6, "Boost2");
  ExpectSent(test::UpdateDefinitionRequest(5, {"Boost2", "0", "string"}));
}

// Row 2 is index 1 ("Limit"); typing the same name back counts as no change and sends nothing.
TEST_F(Definitions, OnlyARealChangeIsSent) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 2, 1);
  TypeIntoCell(Grid(), 1, 2, "Limit");
  ExpectNothingSent();
  // The letter case alone is a change.
  Peer.On(test::UpdateDefinitionRequest(1, {"LIMIT", "6500", "word"}), test::Status());
  TypeIntoCell(Grid(), 1, 2, "LIMIT");
  ExpectSent(test::UpdateDefinitionRequest(1, {"LIMIT", "6500", "word"}));
  EXPECT_TRUE(Messages.empty());
}

// Row B has an empty datatype, so renaming it sends nothing and shows no message either.
TEST_F(Definitions, RowWithoutDatatypeIsNotSent) {
  OpenDefinitions({{"A", "1", "word"}, {"B", "2", ""}});
  ClickGridRow(Grid(), 2, 1);
  TypeIntoCell(Grid(), 1, 2, "Other");
  ExpectNothingSent();
  EXPECT_TRUE(Messages.empty());
}

// The cell editors: plain text for Index and Name, text with the ellipsis
// for Definition, the three data types to pick from for Datatype.
TEST_F(Definitions, EachColumnHasItsEditor) {
  OpenDefinitions(FiveDefinitions());
  const struct {
    int Col;
    kvx::TCellEditorKind Kind;
    bool EditingDefinition;
  } Cases[] = {{0, kvx::TCellEditorKind::Text, false},
               {1, kvx::TCellEditorKind::Text, false},
               {2, kvx::TCellEditorKind::Ellipsis, true},
               {3, kvx::TCellEditorKind::PickList, false}};
  for (const auto &C : Cases) {
    // Each editor is opened on row 3 (index 2); EditingDefinition is expected true only while the
    // Definition column's editor is open.
    kvx::TCellEditor *Editor = OpenEditor(Grid(), C.Col, 3);
    ASSERT_NE(Editor, nullptr) << C.Col;
    EXPECT_EQ(Editor->Kind(), C.Kind) << C.Col;
    EXPECT_EQ(Defs().EditingDefinition, C.EditingDefinition) << C.Col;
    if (C.Kind == kvx::TCellEditorKind::PickList) {
      std::vector<std::string> Items;
      // Reads column 0 of the pick list's model; the order word, double, string is what PickItem
      // indexes elsewhere in these tests.
      for (const auto &Row : Editor->PickListBox().get_model()->children()) {
        Glib::ustring Text;
        Row.get_value(0, Text);
        Items.push_back(Text);
      }
      EXPECT_EQ(Items, (std::vector<std::string>{"word", "double", "string"}));
    }
    // Each editor is cancelled and the loop pumps so the next OpenEditor starts with none open;
    // the final check shows that opening and cancelling never send.
    Editor->Cancel();
    PumpFor(20);
  }
  ExpectNothingSent();
}

TEST_F(Definitions, PickedDatatypeIsSent) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 4, 1);
  Peer.On(test::UpdateDefinitionRequest(3, {"Boost", "18", "double"}), test::Status());
  kvx::TCellEditor *Editor = OpenEditor(Grid(), 3, 4);
  ASSERT_NE(Editor, nullptr);
  // Item 1 of word, double, string is "double"; the pick alone sends row 4 (index 3) without any
  // typing.
  Editor->PickItem(1);
  ExpectSent(test::UpdateDefinitionRequest(3, {"Boost", "18", "double"}));
  EXPECT_EQ(Grid().Cells(3, 4), "double");
}

TEST_F(Definitions, TypedDefinitionIsSent) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 3, 1);
  Peer.On(test::UpdateDefinitionRequest(2, {"Ratio", "2.75", "double"}), test::Status());
  // Column 2 of row 3 is the Definition of "Ratio" at index 2.
  TypeIntoCell(Grid(), 2, 3, "2.75");
  ExpectSent(test::UpdateDefinitionRequest(2, {"Ratio", "2.75", "double"}));
}

// The ellipsis of a Definition cell opens the colour chooser on the cell's
// colours; OK writes the chooser's six numbers and sends the row.
TEST_F(Definitions, ColourChooserOfTheEllipsisWritesAndSendsTheColours) {
  OpenDefinitions(FiveDefinitions());
  // Modal queues an action that runs once the chooser is shown modally; Dialog.Colours is the
  // colour the picker hands back when DayPanel is clicked, and Button1 and Button2 act as OK and
  // Cancel.
  test::ModalAnswers Modal;
  test::ColourChoices Dialog;
  TColourForm &Chooser = *ColourForm;
  std::string Preselected;
  Modal.Then(Chooser, [&] {
    Preselected = Chooser.GetColours();
    Dialog.Colours = {kvx::RGBToColor(255, 255, 0)};
    test::ClickWidget(*Chooser.DayPanel);
    Chooser.Button1->clicked();
  });
  Peer.On(test::UpdateDefinitionRequest(0, {"RED", "255,255,0,128,0,0", "string"}),
          test::Status());
  // Example: the cell holds "255,0,0,128,0,0"; picking 255,255,0 for DayPanel replaces only the
  // first three numbers, giving "255,255,0,128,0,0".
  kvx::TCellEditor *Editor = OpenEditor(Grid(), 2, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->EllipsisButton().clicked();
  // Waits until the queued answer has run, which means the chooser was shown and answered.
  ASSERT_TRUE(PumpUntil([&] { return Modal.AllUsed(); }));
  ExpectSent(test::UpdateDefinitionRequest(0, {"RED", "255,255,0,128,0,0", "string"}));
  EXPECT_EQ(Preselected, "255,0,0,128,0,0");
  EXPECT_EQ(Grid().Cells(2, 1), "255,255,0,128,0,0");

  // Cancel leaves the cell as it was and sends nothing.
  Modal.Then(Chooser, [&] {
    Dialog.Colours = {kvx::RGBToColor(0, 0, 255)};
    test::ClickWidget(*Chooser.DayPanel);
    Chooser.Button2->clicked();
  });
  // The cell still holds the value written by the first OK, and the Cancel pass must leave it as
  // it is.
  Editor = OpenEditor(Grid(), 2, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->EllipsisButton().clicked();
  ASSERT_TRUE(PumpUntil([&] { return Modal.AllUsed(); }));
  ExpectNothingSent();
  EXPECT_EQ(Grid().Cells(2, 1), "255,255,0,128,0,0");
  EXPECT_TRUE(Messages.empty());
}

// A definition typed before the ellipsis is sent as any typed one; the
// chooser then starts from it, and its Cancel leaves it standing.
TEST_F(Definitions, TextTypedBeforeTheEllipsisIsSentBeforeTheChooserOpens) {
  OpenDefinitions(FiveDefinitions());
  test::ModalAnswers Modal;
  test::ColourChoices Dialog;
  TColourForm &Chooser = *ColourForm;
  // Cancel runs first, then OK; in each pass the typed text is sent as an ordinary edit before the
  // chooser opens, and the chooser preselects it.
  for (bool Ok : {false, true}) {
    SCOPED_TRACE(Ok ? "OK" : "Cancel");
    const std::string Typed = Ok ? "1,2,3,4,5,6" : "9,9,9,8,8,8";
    std::string Preselected;
    Modal.Then(Chooser, [&] {
      Preselected = Chooser.GetColours();
      Dialog.Colours = {kvx::RGBToColor(255, 255, 0)};
      test::ClickWidget(*Chooser.DayPanel);
      (Ok ? Chooser.Button1 : Chooser.Button2)->clicked();
    });
    Peer.On(test::UpdateDefinitionRequest(0, {"RED", Typed, "string"}), test::Status());
    // With OK, a second update follows the typed one: "1,2,3,4,5,6" with day colour 255,255,0
    // becomes "255,255,0,4,5,6"; with Cancel only the typed value goes out and stays in the cell.
    Bytes Expected = test::UpdateDefinitionRequest(0, {"RED", Typed, "string"});
    if (Ok) {
      Peer.On(test::UpdateDefinitionRequest(0, {"RED", "255,255,0,4,5,6", "string"}),
              test::Status());
      Expected += test::UpdateDefinitionRequest(0, {"RED", "255,255,0,4,5,6", "string"});
    }
    kvx::TCellEditor *Editor = OpenEditor(Grid(), 2, 1);
    ASSERT_NE(Editor, nullptr);
    Editor->Entry().set_text(Typed);
    Editor->EllipsisButton().clicked();
    ASSERT_TRUE(PumpUntil([&] { return Modal.AllUsed(); }));
    ExpectSent(Expected);
    EXPECT_EQ(Preselected, Typed);
    EXPECT_EQ(Grid().Cells(2, 1), Ok ? "255,255,0,4,5,6" : Typed);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Definitions, AnIndexCellCannotTakeAnotherDefinitionsIndex) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 2, 1);
  // Row 2 is index 1; index 4 already belongs to "Title", so a message appears and the cell
  // reverts to "1".
  TypeIntoCell(Grid(), 0, 2, "4");
  EXPECT_EQ(Messages, std::vector<std::string>{"Index 4 belongs to another definition. The index "
                                               "was not changed."});
  EXPECT_EQ(Grid().Cells(0, 2), "1");
  // The next change of the row still goes to its own index.
  Peer.On(test::UpdateDefinitionRequest(1, {"Limit", "7000", "word"}), test::Status());
  TypeIntoCell(Grid(), 2, 2, "7000");
  ExpectSent(test::UpdateDefinitionRequest(1, {"Limit", "7000", "word"}));

  // Seen is cleared so that only the dialog of the non-numeric index is counted: exactly one, of
  // the Error kind, with nothing sent.
  Seen.clear();
  TypeIntoCell(Grid(), 0, 2, "one");
  ExpectNothingSent();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error);
}

// The controller renumbers its table itself: after a delete the grid shows
// the table it sends back.
TEST_F(Definitions, DeleteSendsTheRowsIndexAndShowsTheControllersTable) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 2, 1);
  // After is the controller's table with index 1 removed and the rest renumbered from 0, which is
  // what the reload shows.
  std::vector<TestDefinition> After = FiveDefinitions();
  After.erase(After.begin() + 1);
  Peer.On(test::DeleteDefinitionRequest(1), test::Status())
      .On(test::DefinitionsRequest(), test::DefinitionsReply(After));
  ASSERT_TRUE(test::Press(Defs().DeleteButton));
  // Straight after the press the grid already holds one row fewer (header plus four), before the
  // reload is checked.
  EXPECT_EQ(Grid().RowCount(), 5);
  ExpectSent(test::DeleteDefinitionRequest(1) + test::DefinitionsRequest());
  EXPECT_EQ(GridRows(Grid()), (std::vector<std::vector<std::string>>{
                                  {"0", "RED", "255,0,0,128,0,0", "string"},
                                  {"1", "Ratio", "1.5", "double"},
                                  {"2", "Boost", "18", "word"},
                                  {"3", "Title", "Race", "string"}}));
  EXPECT_TRUE(Messages.empty());
}

// Before the reload that follows a delete arrives, the rows are already
// numbered as the controller numbers them: an edit goes to its own row's
// definition, not to the one that follows it.
TEST_F(Definitions, EditBeforeTheReloadAfterADeleteSendsTheNewIndex) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 2, 1);
  std::vector<TestDefinition> After = FiveDefinitions();
  After.erase(After.begin() + 1);
  After[2].Definition = "20";
  // The delete's reply is held until Release; the update and the reload are answered as soon as
  // they arrive.
  Peer.Expect(test::DeleteDefinitionRequest(1)).Gate().Reply(test::Status())
      .On(test::UpdateDefinitionRequest(2, {"Boost", "20", "word"}), test::Status())
      .On(test::DefinitionsRequest(), test::DefinitionsReply(After));
  ASSERT_TRUE(test::Press(Defs().DeleteButton));
  std::vector<std::string> Indexes;
  // While the delete is still unanswered, the grid is already renumbered 0 to 3, so row 3 now
  // holds "Boost" as index 2.
  for (int R = 1; R < Grid().RowCount(); ++R)
    Indexes.push_back(Grid().Cells(0, R));
  EXPECT_EQ(Indexes, (std::vector<std::string>{"0", "1", "2", "3"}));
  ClickGridRow(Grid(), 3, 1);
  TypeIntoCell(Grid(), 2, 3, "20");
  Peer.Release();
  // The sends keep their order: the delete, the edit made while it was pending, then the reload
  // after the delete's status.
  ExpectSent(test::DeleteDefinitionRequest(1) +
             test::UpdateDefinitionRequest(2, {"Boost", "20", "word"}) +
             test::DefinitionsRequest());
  EXPECT_EQ(GridRows(Grid())[2], (std::vector<std::string>{"2", "Boost", "20", "word"}));
  EXPECT_TRUE(Messages.empty());
}

// A pick list still open when the reload selects row 1 ends on its own row:
// a pick made afterwards does not land in a row that is never sent.
TEST_F(Definitions, PickListOpenWhenTheReloadArrivesEndsOnItsOwnRow) {
  OpenDefinitions(FiveDefinitions());
  ClickGridRow(Grid(), 2, 1);
  std::vector<TestDefinition> After = FiveDefinitions();
  After.erase(After.begin() + 1);
  Peer.Expect(test::DeleteDefinitionRequest(1)).Gate().Reply(test::Status())
      .On(test::DefinitionsRequest(), test::DefinitionsReply(After));
  ASSERT_TRUE(test::Press(Defs().DeleteButton));
  ClickGridRow(Grid(), 3, 1);
  // The Datatype pick list of row 3 is opened while the delete is held, and stays open until the
  // reload arrives.
  ASSERT_NE(OpenEditor(Grid(), 3, 3), nullptr);
  Peer.Release();
  ExpectSent(test::DeleteDefinitionRequest(1) + test::DefinitionsRequest());
  // The user picks "double" in it while it is still open.
  if (kvx::TCellEditor *Editor = Grid().Editor())
    Editor->PickItem(1);
  ExpectNothingSent();
  EXPECT_EQ(GridRows(Grid())[2], (std::vector<std::string>{"2", "Boost", "18", "word"}));
  // The reload selects row 1 ("RED"), and the pick leaves "Boost" unchanged and unsent.
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Defs().SavedName, "RED");
  EXPECT_TRUE(Messages.empty());
}

// The chooser stays up while the connection goes: its OK then has no row to
// write into, and says nothing.
TEST_F(Definitions, ColourChosenAfterADisconnectChangesNothing) {
  OpenDefinitions(FiveDefinitions());
  test::ModalAnswers Modal;
  test::ColourChoices Dialog;
  TColourForm &Chooser = *ColourForm;
  Peer.On(test::LogoutRequest(), test::Status());
  // Inside the chooser's modal answer the test disconnects and waits for it, then presses OK on
  // the still-open chooser.
  Modal.Then(Chooser, [&] {
    ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
    ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
    Dialog.Colours = {kvx::RGBToColor(255, 255, 0)};
    test::ClickWidget(*Chooser.DayPanel);
    Chooser.Button1->clicked();
  });
  kvx::TCellEditor *Editor = OpenEditor(Grid(), 2, 3);
  ASSERT_NE(Editor, nullptr);
  Editor->EllipsisButton().clicked();
  ASSERT_TRUE(PumpUntil([&] { return Modal.AllUsed(); }));
  // Extra pumping gives any late work a chance to run before the checks that only the logout was
  // sent and no dialog appeared.
  test::PumpFor(100);
  ExpectSent(test::LogoutRequest());
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_FALSE(Defs().Visible());
}

// Disconnecting hides the window, disables Add and Delete, keeps Close enabled and leaves only the
// header row.
TEST_F(Definitions, DisconnectingClosesTheEditorAndEmptiesIt) {
  OpenDefinitions(FiveDefinitions());
  EXPECT_TRUE(Defs().AddButton->get_sensitive());
  EXPECT_TRUE(Defs().DeleteButton->get_sensitive());
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_FALSE(Defs().Visible());
  EXPECT_FALSE(Defs().AddButton->get_sensitive());
  EXPECT_FALSE(Defs().DeleteButton->get_sensitive());
  EXPECT_TRUE(Defs().CloseButton->get_sensitive());
  EXPECT_EQ(Grid().RowCount(), 1);
}

TEST_F(Definitions, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  // Runs only when the screenshot directory is set; otherwise the test is skipped.
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  OpenDefinitions(FiveDefinitions());
  Defs().Window().move(0, 0);
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/definitions.png"));
}

} // namespace
