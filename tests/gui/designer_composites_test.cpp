/*
 * GUI tests for the composites editor opened from the designer, run against a scripted peer. The
 * fixture gives the designer as D() and the editor as C(); each step scripts its replies with
 * Peer.On and checks the requests it must cause with ExpectSent or ExpectNothingSent.
 * OpenComposites loads the groups of designer page 1 and, when there is at least one group, the
 * first group's entries into the grid, whose row 0 is the header. The tests cover listing, adding
 * and deleting groups and entries, showing an entry on the controller, cell edits that send the
 * whole record, rejected cell text, page changes and disconnects.
 */
#include "editorsfixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestComposite;
using test::Wire;

// Fields not set here keep TestComposite's defaults, which the grid shows as Y 0, YScale 1,
// highlight 30,30, warning 0 and MaxWarn 0.
TestComposite Entry(uint8_t Index, uint8_t Page, int32_t X = 0, float XScale = 1) {
  TestComposite E;
  E.Index = Index;
  E.Page = Page;
  E.X = X;
  E.XScale = XScale;
  return E;
}

// Indexes 0 to 4, pages 4 to 8 and X 0, 10, 20, 30, 40.
std::vector<TestComposite> FiveEntries() {
  std::vector<TestComposite> Entries;
  for (uint8_t I = 0; I < 5; ++I)
    Entries.push_back(Entry(I, static_cast<uint8_t>(I + 4), I * 10));
  return Entries;
}

// The designer shows page 1; the editor opens on its groups.
class Composites : public test::EditorsFixture {
protected:
  // Opens "Composites..." on a page with Groups groups whose first holds Entries.
  void OpenComposites(uint8_t Groups, const std::vector<TestComposite> &Entries) {
    Peer.On(test::CompositeGroupsRequest(1), test::CompositeGroupsReply(Groups));
    Bytes Expected = test::CompositeGroupsRequest(1);
    // With no groups the editor asks for no entries.
    if (Groups > 0) {
      Peer.On(test::CompositePagesRequest(1, 0), test::CompositePagesReply(Entries));
      Expected += test::CompositePagesRequest(1, 0);
    }
    ASSERT_TRUE(test::Press(D().EditCompositesButton));
    ExpectSent(Expected);
    // The wait for the grid to be realized lets later clicks land on its rows.
    ASSERT_TRUE(PumpUntil([&] { return C().CompositePages.View().get_realized(); }));
  }
  // Scripts one group's entries reply and expects its request.
  void ExpectEntries(uint8_t Page, uint8_t Group, const std::vector<TestComposite> &Entries) {
    Peer.On(test::CompositePagesRequest(Page, Group), test::CompositePagesReply(Entries));
    ExpectSent(test::CompositePagesRequest(Page, Group));
  }
  // Starts at row 1 to skip the header.
  std::vector<std::string> IndexColumn() {
    std::vector<std::string> Cells;
    for (int R = 1; R < C().CompositePages.RowCount(); ++R)
      Cells.push_back(C().CompositePages.Cells(0, R));
    return Cells;
  }
};

TEST_F(Composites, OpenListsTheGroupsOfTheDesignersPageAndTheFirstGroupsEntries) {
  // A negative X, fractional scales and a warning id beyond the signed 32-bit range check how each
  // column formats its value.
  TestComposite Odd = Entry(7, 3, -12, 0.5f);
  Odd.Y = 40;
  Odd.YScale = 2.25f;
  Odd.HighlightX = -5;
  Odd.HighlightY = 6;
  Odd.WarningId = 4000000000u;
  Odd.MaxWarn = 9;
  OpenComposites(3, {Odd, Entry(8, 2)});
  EXPECT_EQ(C().Caption(), "Edit Composites");
  EXPECT_EQ(C().GroupsList.Items(), (std::vector<std::string>{"Group 0", "Group 1", "Group 2"}));
  EXPECT_EQ(C().GroupsList.ItemIndex(), 0);
  EXPECT_EQ(GridRow(C().CompositePages, 0),
            (std::vector<std::string>{"Index", "Page", "X", "Y", "XScale", "YScale", "HighlightX",
                                      "HightlightY", "WarningId", "MaxWarn"}));
  EXPECT_EQ(GridRows(C().CompositePages),
            (std::vector<std::vector<std::string>>{
                {"7", "3", "-12", "40", "0.5", "2.25", "-5", "6", "4000000000", "9"},
                {"8", "2", "0", "0", "1", "1", "30", "30", "0", "0"}}));
  EXPECT_TRUE(Messages.empty());

  // Every showing loads the table again; another group lists its own entries.
  ASSERT_TRUE(test::Press(C().Button1));
  EXPECT_FALSE(C().Visible());
  OpenComposites(2, {Entry(1, 1)});
  EXPECT_EQ(C().CompositePages.RowCount(), 2);
  // Group 1 asks for its own entries; an empty reply leaves only the header row.
  test::ClickTreeRow(C().GroupsList.View(), 1);
  ExpectEntries(1, 1, {});
  EXPECT_EQ(C().CompositePages.RowCount(), 1);
}

TEST_F(Composites, PageWithoutGroupsSendsNothingForEntries) {
  OpenComposites(0, {});
  EXPECT_EQ(C().GroupsList.Count(), 0);
  EXPECT_EQ(C().CompositePages.RowCount(), 1);
  // With no group and no entry selected, these presses and a click below the rows send nothing.
  ASSERT_TRUE(test::Press(C().AddCompositeButton));
  ASSERT_TRUE(test::Press(C().DeleteCompositeButton));
  ASSERT_TRUE(test::Press(C().DeleteGroup));
  test::ClickTreeViewBelowRows(C().CompositePages.View());
  ExpectNothingSent();
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Composites, AddGroupListsTheNextNumber) {
  OpenComposites(3, {});
  // The new group is named by its position: three groups make it "Group 3".
  Peer.On(test::AddGroupRequest(1), test::Status());
  ASSERT_TRUE(test::Press(C().AddGroup));
  ExpectSent(test::AddGroupRequest(1));
  EXPECT_EQ(C().GroupsList.Count(), 4);
  EXPECT_EQ(C().GroupsList.Item(3), "Group 3");
}

TEST_F(Composites, DeleteGroupSendsTheSelectedGroupAndReloadsTheGroups) {
  OpenComposites(3, {Entry(0, 0)});
  // Selecting group 2 loads its entries first.
  test::ClickTreeRow(C().GroupsList.View(), 2);
  ExpectEntries(1, 2, {Entry(5, 5)});
  Peer.On(test::DeleteGroupRequest(1, 2), test::Status())
      .On(test::CompositeGroupsRequest(1), test::CompositeGroupsReply(2));
  // The refresh selects the first group it still lists, runs the group step
  // once more, and the new group list selects its first group again.
  for (int I = 0; I < 3; ++I)
    Peer.On(test::CompositePagesRequest(1, 0), test::CompositePagesReply({Entry(0, 9)}));
  ASSERT_TRUE(test::Press(C().DeleteGroup));
  Bytes Request0 = test::CompositePagesRequest(1, 0);
  // The delete names page 1 and group 2; then come the group reload and the three entry requests
  // for group 0.
  ExpectSent(test::DeleteGroupRequest(1, 2) + test::CompositeGroupsRequest(1) + Request0 +
             Request0 + Request0);
  EXPECT_EQ(C().GroupsList.Items(), (std::vector<std::string>{"Group 0", "Group 1"}));
  EXPECT_EQ(C().GroupsList.ItemIndex(), 0);
  EXPECT_EQ(GridRows(C().CompositePages),
            (std::vector<std::vector<std::string>>{
                {"0", "9", "0", "0", "1", "1", "30", "30", "0", "0"}}));
}

TEST_F(Composites, AddCompositeSendsTheDefaultRecordAndShowsTheGroupAsTheControllerHasIt) {
  OpenComposites(2, {Entry(0, 4)});
  test::ClickTreeRow(C().GroupsList.View(), 1);
  ExpectEntries(1, 1, {});
  // The default record is sent for the selected group 1.
  Peer.On(test::AddCompositeRequest(1, 1, TestComposite{}), test::Status());
  ASSERT_TRUE(test::Press(C().AddCompositeButton));
  // Index 0, page 0, at 0,0, scale 1.0, highlight 30,30, no warning.
  ExpectSent(Wire().U16(18).U8(1).U8(1).Raw(Bytes("\x00\x00", 2)).I32(0).I32(0).Real(1.0f)
                 .Real(1.0f).I32(30).I32(30).U32(0).U8(0));
  // After the add the group's entries are read back from the controller.
  ExpectEntries(1, 1, {Entry(0, 0)});
  EXPECT_EQ(GridRows(C().CompositePages),
            (std::vector<std::vector<std::string>>{
                {"0", "0", "0", "0", "1", "1", "30", "30", "0", "0"}}));
}

// The controller numbers its entries itself: after a delete the grid shows
// its numbers, not the positions a local renumbering would guess.
TEST_F(Composites, DeleteCompositeSendsTheEntryAndShowsTheControllersNumbering) {
  std::vector<TestComposite> Five;
  for (uint8_t I = 0; I < 5; ++I)
    Five.push_back(Entry(static_cast<uint8_t>(10 + I), I));
  OpenComposites(1, Five);
  // Grid row 2 is the second entry, so the click sends its controller index 11.
  ClickGridRow(C().CompositePages, 2);
  Peer.On(test::ChangeCompositeRequest(1, 0, 11), test::Status());
  ExpectSent(test::ChangeCompositeRequest(1, 0, 11));

  std::vector<TestComposite> After = {Five[0], Five[2], Five[3], Five[4]};
  // The delete names the entry by its position 1 in the group, not by index 11; the reply drops
  // index 11.
  Peer.On(test::DeleteCompositeRequest(1, 0, 1), test::Status())
      .On(test::CompositePagesRequest(1, 0), test::CompositePagesReply(After));
  ASSERT_TRUE(test::Press(C().DeleteCompositeButton));
  // Right after the press, the grid still holds the header and five entries.
  EXPECT_EQ(C().CompositePages.RowCount(), 5);
  ExpectSent(test::DeleteCompositeRequest(1, 0, 1) + test::CompositePagesRequest(1, 0));
  EXPECT_EQ(IndexColumn(), (std::vector<std::string>{"10", "12", "13", "14"}));

  // The next edit of the second row sends the entry the controller calls 12.
  Peer.On(test::UpdateCompositeRequest(1, 0, Entry(12, 7)), test::Status());
  // Column 1 is Page, so typing 7 on row 2 sends entry 12 with page 7 and the rest of its row.
  TypeIntoCell(C().CompositePages, 1, 2, "7");
  ExpectSent(test::UpdateCompositeRequest(1, 0, Entry(12, 7)));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Composites, ClicksShowTheClickedEntryOnTheController) {
  OpenComposites(1, FiveEntries());
  // Row 4 holds index 3.
  ClickGridRow(C().CompositePages, 4);
  Peer.On(test::ChangeCompositeRequest(1, 0, 3), test::Status());
  ExpectSent(test::ChangeCompositeRequest(1, 0, 3));
  // A click on the selected row's Index cell again shows it again.
  Peer.On(test::ChangeCompositeRequest(1, 0, 3), test::Status());
  ClickGridRow(C().CompositePages, 4);
  ExpectSent(test::ChangeCompositeRequest(1, 0, 3));
}

// Each cell's text reaches its field of the record; every field comes from
// its own cell.
struct CellEdit {
  // Becomes the generated test name.
  const char *Name;
  // Grid column that is edited; column 0 is the index and cannot be edited.
  int Col;
  // Text typed into the cell.
  const char *Text;
  // Applies the field change the typed text is expected to make to the record.
  std::function<void(TestComposite &)> Change;
};

class CompositeCellEdits : public Composites, public ::testing::WithParamInterface<CellEdit> {};

TEST_P(CompositeCellEdits, SendTheWholeRecordFromTheRowsCells) {
  const CellEdit &P = GetParam();
  std::vector<TestComposite> Entries = FiveEntries();
  OpenComposites(2, {});
  test::ClickTreeRow(C().GroupsList.View(), 1);
  ExpectEntries(1, 1, Entries);
  // Row 3 of the grid is Entries[2], because row 0 is the header.
  TestComposite Expected = Entries[2];
  P.Change(Expected);
  Peer.On(test::UpdateCompositeRequest(1, 1, Expected), test::Status());
  TypeIntoCell(C().CompositePages, P.Col, 3, P.Text);
  ExpectSent(test::UpdateCompositeRequest(1, 1, Expected));
  EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CompositeCellEdits,
    ::testing::Values(
        CellEdit{"Page", 1, "12", [](TestComposite &E) { E.Page = 12; }},
        CellEdit{"X", 2, "-100", [](TestComposite &E) { E.X = -100; }},
        CellEdit{"Y", 3, "480", [](TestComposite &E) { E.Y = 480; }},
        CellEdit{"XScale", 4, "0.5", [](TestComposite &E) { E.XScale = 0.5f; }},
        CellEdit{"YScale", 5, "1.25", [](TestComposite &E) { E.YScale = 1.25f; }},
        CellEdit{"HighlightX", 6, "-3", [](TestComposite &E) { E.HighlightX = -3; }},
        CellEdit{"HighlightY", 7, "44", [](TestComposite &E) { E.HighlightY = 44; }},
        CellEdit{"WarningId", 8, "3000000000", [](TestComposite &E) { E.WarningId = 3000000000u; }},
        CellEdit{"MaxWarn", 9, "255", [](TestComposite &E) { E.MaxWarn = 255; }}),
    [](const ::testing::TestParamInfo<CellEdit> &I) { return I.param.Name; });

TEST_F(Composites, CellThatHoldsNoNumberShowsTheErrorAndSendsNothing) {
  OpenComposites(1, FiveEntries());
  // A word in X, a comma decimal in XScale, and 256 and -1 in the byte-sized Page and MaxWarn
  // columns.
  for (auto [Col, Text] : std::vector<std::pair<int, const char *>>{
           {2, "left"}, {4, "1,5"}, {1, "256"}, {9, "-1"}}) {
    Seen.clear();
    TypeIntoCell(C().CompositePages, Col, 2, Text);
    ExpectNothingSent();
    ASSERT_EQ(Seen.size(), 1u) << Text;
    EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error) << Text;
    // The error text quotes what was typed.
    EXPECT_NE(Seen[0].Text.find(Text), std::string::npos) << Seen[0].Text;
    // Put the number back so that the next case fails on its own cell alone.
    C().CompositePages.SetCells(Col, 2, Col == 4 ? "1" : Col == 2 ? "10" : Col == 1 ? "5" : "0");
  }
  EXPECT_FALSE(Seen.empty());
}

TEST_F(Composites, TheIndexCellCannotBeEdited) {
  OpenComposites(1, FiveEntries());
  // Column 0 holds the controller's index; asking to edit it opens no editor.
  C().CompositePages.EditCell(0, 2);
  PumpFor(50);
  EXPECT_EQ(C().CompositePages.Editor(), nullptr);
  ExpectNothingSent();
}

// Another page picked in the designer while the editor is up: its groups and
// entries replace those of the page before.
TEST_F(Composites, PageChangeInTheDesignerRefreshesTheEditor) {
  OpenComposites(2, FiveEntries());
  // Picking page 2 first lists its gauges, then reloads the editor's groups and requests group 0's
  // entries twice.
  Peer.On(test::GaugeListRequest(2, true), test::GaugeListReply({}))
      .On(test::CompositeGroupsRequest(2), test::CompositeGroupsReply(1));
  for (int I = 0; I < 2; ++I)
    Peer.On(test::CompositePagesRequest(2, 0), test::CompositePagesReply({Entry(4, 4)}));
  test::ClickTreeRow(D().PageGrid.View(), 2);
  ExpectSent(test::GaugeListRequest(2, true) + test::CompositeGroupsRequest(2) +
             test::CompositePagesRequest(2, 0) + test::CompositePagesRequest(2, 0));
  EXPECT_EQ(C().GroupsList.Items(), std::vector<std::string>{"Group 0"});
  EXPECT_EQ(IndexColumn(), std::vector<std::string>{"4"});

  // Hidden, the editor is left alone.
  ASSERT_TRUE(test::Press(C().Button1));
  Peer.On(test::GaugeListRequest(3, true), test::GaugeListReply({}));
  test::ClickTreeRow(D().PageGrid.View(), 3);
  // Only the gauge list is requested, with no group or entry request.
  ExpectSent(test::GaugeListRequest(3, true));
}

TEST_F(Composites, DisconnectingClosesTheEditorAndEmptiesIt) {
  OpenComposites(2, FiveEntries());
  // The four buttons that act on groups and entries are on while connected and off after the
  // disconnect; Button1 stays on.
  std::vector<Gtk::Button *> Bound = {C().AddCompositeButton, C().DeleteCompositeButton,
                                      C().AddGroup, C().DeleteGroup};
  for (Gtk::Button *B : Bound)
    EXPECT_TRUE(B->get_sensitive()) << B->get_label();
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_FALSE(C().Visible());
  for (Gtk::Button *B : Bound)
    EXPECT_FALSE(B->get_sensitive()) << B->get_label();
  EXPECT_TRUE(C().Button1->get_sensitive());
  EXPECT_EQ(C().GroupsList.Count(), 0);
  EXPECT_EQ(C().CompositePages.RowCount(), 1);
}

TEST_F(Composites, FailedGroupListShowsItsMessageAndDisconnects) {
  // The peer drops the connection instead of sending the groups.
  Peer.Expect(test::CompositeGroupsRequest(1)).Drop();
  ASSERT_TRUE(test::Press(D().EditCompositesButton));
  // The disconnect is awaited with a longer timeout.
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }, 10000));
  // Only the download failure is reported.
  EXPECT_EQ(Messages, std::vector<std::string>{"Failed to download composite groups"});
}

TEST_F(Composites, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  // Without the screenshot directory the test is skipped.
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  OpenComposites(3, FiveEntries());
  C().Window().move(0, 0);
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/composites.png"));
}

} // namespace
