// Cell edits of the table editors whose end shows a box, ended by Return or
// by a click on another row. The box is the real one: its own loop runs (the
// grid's idle work with it) and its OK button is pressed from inside that
// loop. Afterwards nothing of the edit has reached the controller, the cell
// shows what it held, and the next edit of the same cell goes through.
#include "editorsfixture.h"

namespace {

using test::Bytes;
using test::TestComposite;
using test::TestDefinition;
using test::TestMode;

enum class TEditor { Composites, Definitions, EncoderModes };

struct BoxCase {
  const char *Name;
  TEditor Editor;
  int Col;
  std::string Typed;
  kvx::TDialogKind Kind;
  std::string BoxText; // a part of the box's text
  std::string CellAfter;
  std::string NextTyped;
  // What the next edit sends; empty when the row is unchanged and so not sent.
  Bytes NextRequest;
};

// Row 2 of each table is the one edited.
TestComposite CompositeEntry(uint8_t Index) {
  TestComposite E;
  E.Index = Index;
  E.Page = static_cast<uint8_t>(Index + 4);
  E.X = Index * 10;
  return E;
}
TestComposite EditedEntry(void (*Change)(TestComposite &)) {
  TestComposite E = CompositeEntry(1);
  Change(E);
  return E;
}
const std::vector<TestDefinition> FiveDefinitions = {{"RED", "255,0,0,128,0,0", "string"},
                                                 {"Limit", "6500", "word"},
                                                 {"Ratio", "1.5", "double"},
                                                 {"Boost", "18", "word"},
                                                 {"Title", "Race", "string"}};
const std::vector<TestMode> FourModes = {{1, "nextpage", "prevpage", "go"},
                                     {2, "up", "down", "enter"},
                                     {3, "louder", "quieter", "mute"},
                                     {4, "a", "b", "c"}};

const kvx::TDialogKind Error = kvx::TDialogKind::Error, Message = kvx::TDialogKind::Message;

const BoxCase BoxCases[] = {
    {"CompositePageAboveAByte", TEditor::Composites, 1, "256", Error, "256", "5", "6",
     test::UpdateCompositeRequest(1, 0, EditedEntry([](TestComposite &E) { E.Page = 6; }))},
    {"CompositePageBelowZero", TEditor::Composites, 1, "-1", Error, "-1", "5", "7",
     test::UpdateCompositeRequest(1, 0, EditedEntry([](TestComposite &E) { E.Page = 7; }))},
    {"CompositeMaxWarnAboveAByte", TEditor::Composites, 9, "300", Error, "300", "0", "9",
     test::UpdateCompositeRequest(1, 0, EditedEntry([](TestComposite &E) { E.MaxWarn = 9; }))},
    {"CompositeXNoNumber", TEditor::Composites, 2, "abc", Error, "abc", "10", "11",
     test::UpdateCompositeRequest(1, 0, EditedEntry([](TestComposite &E) { E.X = 11; }))},
    // A duplicate name stays as typed until the user changes it.
    {"DefinitionDuplicateName", TEditor::Definitions, 1, "bOOST", Message,
     "duplicate of index 3", "bOOST", "Gear",
     test::UpdateDefinitionRequest(1, {"Gear", "6500", "word"})},
    {"DefinitionAnotherIndex", TEditor::Definitions, 0, "4", Message,
     "Index 4 belongs to another definition", "1", "8", {}},
    {"DefinitionIndexNoNumber", TEditor::Definitions, 0, "one", Error, "one", "1", "8", {}},
    {"EncoderModeAnotherNumber", TEditor::EncoderModes, 0, "3", Message,
     "Encoder mode 3 is already in the list", "2", "9",
     test::UpdateModeRequest({9, "up", "down", "enter"})},
    {"EncoderModeZero", TEditor::EncoderModes, 0, "0", Error, "\"0\"", "2", "2",
     test::UpdateModeRequest({2, "up", "down", "enter"})},
    {"EncoderModeAboveAByte", TEditor::EncoderModes, 0, "256", Error, "256", "2", "9",
     test::UpdateModeRequest({9, "up", "down", "enter"})},
};

class TableEditors : public test::EditorsFixture {
protected:
  kvx::TStringGrid &OpenTable(TEditor Editor) {
    switch (Editor) {
    case TEditor::Composites: {
      std::vector<TestComposite> Entries;
      for (uint8_t I = 0; I < 5; ++I)
        Entries.push_back(CompositeEntry(I));
      Peer.On(test::CompositeGroupsRequest(1), test::CompositeGroupsReply(1))
          .On(test::CompositePagesRequest(1, 0), test::CompositePagesReply(Entries));
      EXPECT_TRUE(test::Press(D().EditCompositesButton));
      ExpectSent(test::CompositeGroupsRequest(1) + test::CompositePagesRequest(1, 0));
      return C().CompositePages;
    }
    case TEditor::Definitions:
      Peer.On(test::DefinitionsRequest(), test::DefinitionsReply(FiveDefinitions));
      EXPECT_TRUE(test::Press(D().DefinitionsButton));
      ExpectSent(test::DefinitionsRequest());
      return Defs().DefinitionsGrid;
    case TEditor::EncoderModes:
      break;
    }
    Peer.On(test::EncoderModesRequest(), test::EncoderModesReply(FourModes));
    EXPECT_TRUE(test::Press(D().EncoderModesButton));
    ExpectSent(test::EncoderModesRequest());
    return Modes().ModesGrid;
  }
};

// How the user leaves the cell: Return, or a click on another row, where GTK
// ends the edit itself.
enum class TLeave { Return, ClickOnAnotherRow };

class EditEndsInABox : public TableEditors,
                       public ::testing::WithParamInterface<std::tuple<BoxCase, TLeave>> {
protected:
  // Types Text into cell (Col, 2) and leaves it; a click goes to row 1 (on
  // composites, that click shows entry 0 on the controller).
  void TypeAndLeave(kvx::TStringGrid &Grid, int Col, const std::string &Text, TLeave Leave) {
    Grid.EditCell(Col, 2);
    ASSERT_TRUE(test::PumpUntil([&] { return Grid.Editor() != nullptr; }));
    Grid.Editor()->Entry().set_text(Text);
    if (Leave == TLeave::Return)
      Grid.Editor()->Entry().activate();
    else
      test::ClickTreeRow(Grid.View(), 0, Col);
    test::PumpFor(20);
  }
};

TEST_P(EditEndsInABox, TheToolkitLivesOnAndTheNextEditGoesThrough) {
  const BoxCase &Case = std::get<0>(GetParam());
  const TLeave Leave = std::get<1>(GetParam());
  kvx::TStringGrid &Grid = OpenTable(Case.Editor);
  ASSERT_TRUE(test::PumpUntil([&] { return Grid.View().get_realized() && Grid.RowCount() > 2; }));
  // The row is picked first, as a user does before editing it; a click on
  // an entry shows it on the controller.
  const bool Composites = Case.Editor == TEditor::Composites;
  if (Composites)
    Peer.On(test::ChangeCompositeRequest(1, 0, 1), test::Status());
  ClickGridRow(Grid, 2, Case.Col);
  Settle();
  Sent = Peer.Received();
  Seen.clear();
  const bool Clicked = Leave == TLeave::ClickOnAnotherRow;
  const Bytes ClickedEntry = Composites && Clicked ? test::ChangeCompositeRequest(1, 0, 0) : "";
  if (!ClickedEntry.empty())
    Peer.On(ClickedEntry, test::Status());

  TypeAndLeave(Grid, Case.Col, Case.Typed, Leave);
  ExpectSent(ClickedEntry);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, Case.Kind);
  EXPECT_NE(Seen[0].Text.find(Case.BoxText), std::string::npos) << Seen[0].Text;
  EXPECT_EQ(Grid.Cells(Case.Col, 2), Case.CellAfter);
  EXPECT_EQ(Grid.Editor(), nullptr);
  EXPECT_TRUE(MainForm->Connected);

  for (const Bytes &Request : {Case.NextRequest, ClickedEntry})
    if (!Request.empty())
      Peer.On(Request, test::Status());
  TypeAndLeave(Grid, Case.Col, Case.NextTyped, Leave);
  ExpectSent(Case.NextRequest + ClickedEntry);
  EXPECT_EQ(Grid.Cells(Case.Col, 2), Case.NextTyped);
  EXPECT_EQ(Grid.Row(), Clicked ? 1 : 2);
  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_TRUE(MainForm->Connected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditEndsInABox,
                         ::testing::Combine(::testing::ValuesIn(BoxCases),
                                            ::testing::Values(TLeave::Return,
                                                              TLeave::ClickOnAnotherRow)),
                         [](const auto &I) {
                           return std::string(std::get<0>(I.param).Name) +
                                  (std::get<1>(I.param) == TLeave::Return ? "_Return"
                                                                          : "_ClickOnAnotherRow");
                         });

// A reply that arrives while a box is up is handled inside the box's loop.
// Here it is a failure: its own box opens over the first, the connection goes
// and the grid is emptied under the first box, which then closes.
TEST_F(TableEditors, AFailedReplyUnderTheBoxOfAnEditEmptiesTheGridSafely) {
  kvx::TStringGrid &Grid = OpenTable(TEditor::Definitions);
  ASSERT_TRUE(test::PumpUntil([&] { return Grid.View().get_realized() && Grid.RowCount() > 2; }));
  ClickGridRow(Grid, 2, 1);
  Settle();
  Sent = Peer.Received();
  const Bytes Rename = test::UpdateDefinitionRequest(1, {"Gear", "6500", "word"});
  Peer.Expect(Rename).Gate().Drop();
  TypeIntoCell(Grid, 1, 2, "Gear");
  ASSERT_TRUE(Peer.WaitReceived(Sent.size() + Rename.size()));
  Messages.clear();
  bool DisconnectedUnderTheBox = false;
  OnDialog = [&](const kvx::TDialogRequest &R) {
    if (R.Text.find("belongs to another definition") == std::string::npos)
      return;
    Peer.Release();
    DisconnectedUnderTheBox = test::PumpUntil([] { return !MainForm->Connected; }, 15000);
  };
  TypeIntoCell(Grid, 0, 2, "4");
  test::PumpUntil([] { return !MainForm->Connected; });
  OnDialog = nullptr;
  EXPECT_TRUE(DisconnectedUnderTheBox);
  EXPECT_EQ(Messages, (std::vector<std::string>{
                          "Index 4 belongs to another definition. The index was not changed.",
                          "Failed to update the definition"}));
  EXPECT_EQ(Grid.RowCount(), 1);
  EXPECT_EQ(Grid.Editor(), nullptr);
  EXPECT_FALSE(Defs().Visible());
}

} // namespace
