/*
 * Tests the designer's page list against a scripted peer. The fixture opens page 1, the startup
 * page, at grid row 2, where the startup page's name carries a leading '*'. Each test scripts
 * replies, uses a click, a cell edit or an item of the right-click page menu, and then compares
 * the bytes sent, the grid cells and the dialogs recorded in Messages and Seen. Adding,
 * duplicating, deleting, importing and choosing the startup page are each followed by a page list
 * reload. A gauge list request also follows when the selection moves to another page. ScriptReload
 * and Reload build that reply script and the expected bytes as a pair. Messages sent as raw Wire()
 * values are compared byte for byte.
 */
#include "designerfixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestPage;
using test::Wire;

// Adds page selection, page menu and reload helpers to DesignerFixture.
class DesignerPages : public test::DesignerFixture {
protected:
  // Opens on page 1 (row 2, the startup page).
  void SetUp() override {
    DesignerFixture::SetUp();
    Open(1);
    // Clears what opening the designer recorded, so that each test counts only its own messages
    // and dialogs.
    Messages.clear();
    Seen.clear();
  }

  void ClickPageRow(int Row) {
    // The tree view has no title row, so grid row Row is tree row Row-1.
    test::ClickTreeRow(D().PageGrid.View(), Row - 1);
    PumpFor(20);
  }
  // Clicks another page row, whose gauges are then listed.
  void SelectPage(int Row) {
    // The page index is Row-1. It is given an empty gauge list.
    Peer.On(test::GaugeListRequest(static_cast<uint8_t>(Row - 1), true), test::GaugeListReply({}));
    ClickPageRow(Row);
    ExpectSent(test::GaugeListRequest(static_cast<uint8_t>(Row - 1), true));
  }
  // Opens the page menu with a right click, as a user does.
  void OpenPageMenu() {
    test::RightPressTreeView(D().PageGrid.View());
    PumpFor(20);
  }
  // Closes the menu so the next OpenPageMenu opens it afresh.
  void ClosePageMenu() { D().PageGridMenu.popdown(); }
  // Opens the page menu and chooses Item, which must be enabled.
  void Choose(Gtk::MenuItem &Item) {
    OpenPageMenu();
    // The label names the failing item. A disabled item then fails the expectation without being
    // fired.
    EXPECT_TRUE(Item.is_sensitive()) << Item.get_label();
    if (Item.is_sensitive())
      Item.activate();
    ClosePageMenu();
  }

  // The page list reply for Pages, then the gauges of the page selected after it.
  void ScriptReload(const std::vector<TestPage> &Pages, int GaugePage = -1, uint8_t Startup = 1) {
    Peer.On(test::PageListRequest(), test::PageListReply(Pages, Startup));
    if (GaugePage >= 0)
      Peer.On(test::GaugeListRequest(static_cast<uint8_t>(GaugePage), true),
              test::GaugeListReply({}));
  }
  // Builds the bytes that match ScriptReload with the same GaugePage: the page list request first,
  // then the gauge list request if any.
  Bytes Reload(int GaugePage = -1) {
    Bytes B = test::PageListRequest();
    if (GaugePage >= 0)
      B += test::GaugeListRequest(static_cast<uint8_t>(GaugePage), true);
    return B;
  }
};

TEST_F(DesignerPages, ClickingARowListsItsGaugesOnce) {
  Peer.On(test::GaugeListRequest(3, true), test::GaugeListReply(test::TwoGauges()));
  // Row 4 is page index 3, named Night.
  ClickPageRow(4);
  ExpectSent(test::GaugeListRequest(3, true));
  // CurrentPage holds the page index, while SelectedPageRow and LoadedPageRow hold grid rows.
  EXPECT_EQ(D().CurrentPage, 3);
  EXPECT_EQ(D().SelectedPageRow, 4);
  EXPECT_EQ(D().LoadedPageRow, 4);
  EXPECT_EQ(D().SavedPageName, "Night");
  // Two gauges below the title row.
  EXPECT_EQ(D().GaugeGrid.RowCount(), 3);
  // Clicking the row that is already loaded sends nothing.
  ClickPageRow(4);
  ExpectNothingSent();
}

TEST_F(DesignerPages, RenameSendsThePageRecordWithTheRealName) {
  // Row 2 is the startup page: its editor shows the name without the marker.
  D().PageGrid.EditCell(1, 2);
  ASSERT_TRUE(PumpUntil([&] { return D().PageGrid.Editor() != nullptr; }));
  EXPECT_EQ(D().PageGrid.Editor()->Text(), "Main");
  D().PageGrid.Editor()->Entry().set_text("Dash");
  // The record carries the index, name and script, and the two flags taken from columns 3 and 4
  // ("1" and "0").
  Peer.On(test::PageRecordRequest(1, "Dash", "main.pas", true, false), test::Status());
  D().PageGrid.Editor()->Commit();
  ExpectSent(test::PageRecordRequest(1, "Dash", "main.pas", true, false));
  // The cell shows the startup marker again, while PageName keeps the bare name.
  EXPECT_EQ(D().PageGrid.Cells(1, 2), "*Dash");
  EXPECT_EQ(D().PageName(2), "Dash");
  EXPECT_TRUE(Messages.empty());

  // The script cell of another page.
  Peer.On(test::GaugeListRequest(3, true), test::GaugeListReply({}));
  Peer.On(test::PageRecordRequest(3, "Night", "night.pas", false, true), test::Status());
  TypeIntoCell(D().PageGrid, 2, 4, "night.pas");
  ExpectSent(test::GaugeListRequest(3, true) +
             test::PageRecordRequest(3, "Night", "night.pas", false, true));
}

TEST_F(DesignerPages, CellLeftUnchangedSendsNothing) {
  // "Main" is compared with the bare name, not with "*Main", so it counts as unchanged.
  TypeIntoCell(D().PageGrid, 1, 2, "Main");
  TypeIntoCell(D().PageGrid, 2, 2, "main.pas");
  ExpectNothingSent();
  EXPECT_EQ(D().PageGrid.Cells(1, 2), "*Main");
}

TEST_F(DesignerPages, RefusedRenamePutsTheOldNameBack) {
  // The lost connection is the one message: the row then shows the old name again.
  std::string Shown;
  // Captures the name cell as the loss message is shown, which is after the old name has been put
  // back.
  OnDialog = [&](const kvx::TDialogRequest &R) {
    if (R.Text == "The connection to the server has been lost")
      Shown = D().PageGrid.Cells(1, 2);
  };
  Peer.Expect(test::PageRecordRequest(1, "Dash", "main.pas", true, false)).Drop();
  TypeIntoCell(D().PageGrid, 1, 2, "Dash");
  ASSERT_TRUE(PumpUntil([&] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_EQ(Shown, "*Main");
}

TEST_F(DesignerPages, FlagsToggleTheCellAndSendTheRecord) {
  OpenPageMenu();
  // The two check items reflect columns 3 and 4 of the selected row.
  EXPECT_TRUE(D().Carousel.get_active());
  EXPECT_FALSE(D().PassthroughTouches.get_active());
  Peer.On(test::PageRecordRequest(1, "Main", "main.pas", false, false), test::Status())
      .On(test::PageRecordRequest(1, "Main", "main.pas", false, true), test::Status());
  // Each toggle flips its cell and sends the whole record again with the new flags.
  D().Carousel.activate();
  ClosePageMenu();
  EXPECT_EQ(D().PageGrid.Cells(3, 2), "0");
  EXPECT_FALSE(D().Carousel.get_active());
  OpenPageMenu();
  D().PassthroughTouches.activate();
  ClosePageMenu();
  EXPECT_EQ(D().PageGrid.Cells(4, 2), "1");
  EXPECT_TRUE(D().PassthroughTouches.get_active());
  ExpectSent(test::PageRecordRequest(1, "Main", "main.pas", false, false) +
             test::PageRecordRequest(1, "Main", "main.pas", false, true));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerPages, MenuKeepsTheAlwaysPageInPlace) {
  // The expected menu state per row: the first row never moves or deletes, nothing moves up into
  // it, and only the last row can be deleted.
  struct {
    int Row;
    bool Up, Down, Delete;
  } Cases[] = {{1, false, false, false},
               {2, false, true, false},
               {3, true, true, false},
               {4, true, false, true}};
  for (auto &C : Cases) {
    SCOPED_TRACE(C.Row);
    // Clicking the current row sends nothing, which would fail SelectPage's ExpectSent.
    if (C.Row != D().PageGrid.Row())
      SelectPage(C.Row);
    OpenPageMenu();
    EXPECT_EQ(D().MovePageUp.get_sensitive(), C.Up);
    EXPECT_EQ(D().MovePageDown.get_sensitive(), C.Down);
    EXPECT_EQ(D().DeletePage.get_sensitive(), C.Delete);
    for (Gtk::MenuItem *Item : {&D().DuplicatePage, &D().ExportPage, &D().ImportPage,
                                &D().SetAsStartupPage})
      EXPECT_TRUE(Item->get_sensitive());
    ClosePageMenu();
  }
}

TEST_F(DesignerPages, AddPageSelectsTheNewPageAtTheEnd) {
  std::vector<TestPage> Five = test::SmallPageSet();
  Five.push_back({"Page5", "", 1, 0});
  // Five pages come back after the add. The new last row 5, page index 4, is selected, so its
  // gauges are listed.
  Peer.On(Wire().U16(13), test::Status());
  ScriptReload(Five, 4);
  ASSERT_TRUE(test::Press(D().AddPageButton));
  ExpectSent(Wire().U16(13).bytes() + Reload(4));
  EXPECT_EQ(D().PageGrid.RowCount(), 6);
  EXPECT_EQ(D().PageGrid.Row(), 5);
  EXPECT_EQ(D().CurrentPage, 4);
}

TEST_F(DesignerPages, DuplicateReloadsThePageList) {
  std::vector<TestPage> Five = test::SmallPageSet();
  Five.push_back({"Main", "main.pas", 1, 0});
  Peer.On(Wire().U16(35), test::Status());
  ScriptReload(Five);
  Choose(D().DuplicatePage);
  // No gauge list request follows, because the selection stays on row 2.
  ExpectSent(Wire().U16(35).bytes() + Reload());
  EXPECT_EQ(D().PageGrid.RowCount(), 6);
  EXPECT_EQ(D().PageGrid.Row(), 2); // the same row stays selected
}

TEST_F(DesignerPages, DeleteOfTheLastPageSelectsTheNewLastPage) {
  SelectPage(4);
  std::vector<TestPage> Three = test::SmallPageSet();
  Three.pop_back();
  // The delete carries page index 3 and is confirmed with the default answer.
  Peer.On(Wire().U16(14).U8(3), test::Status(0));
  // Three pages come back, and the selection moves to the new last page, index 2.
  ScriptReload(Three, 2);
  Choose(D().DeletePage);
  ExpectSent(Wire().U16(14).U8(3).bytes() + Reload(2));
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::YesNo);
  EXPECT_EQ(Seen[0].Caption, "Delete Page");
  EXPECT_EQ(Seen[0].Text, "Are you sure you want to delete page ");
  EXPECT_EQ(D().PageGrid.RowCount(), 4);
  // Row 3 is page index 2.
  EXPECT_EQ(D().PageGrid.Row(), 3);
  EXPECT_EQ(D().CurrentPage, 2);
}

TEST_F(DesignerPages, DeleteAnsweredNoSendsNothing) {
  SelectPage(4);
  // The confirmation is answered No.
  Answers = {false};
  Choose(D().DeletePage);
  ExpectNothingSent();
}

// The refusal Status byte and the message expected for it.
struct RefusalCase {
  uint8_t Status;
  const char *Message;
};

class DeleteRefused : public DesignerPages, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DeleteRefused, NamesTheReasonAndKeepsTheList) {
  SelectPage(4);
  // The refusal still shows the confirmation first. No reload follows, so the grid keeps its five
  // rows.
  Peer.On(Wire().U16(14).U8(3), test::Status(GetParam().Status));
  Choose(D().DeletePage);
  ExpectSent(Wire().U16(14).U8(3));
  EXPECT_EQ(Messages, (std::vector<std::string>{"Are you sure you want to delete page ",
                                                GetParam().Message}));
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_EQ(D().PageGrid.RowCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DeleteRefused,
    ::testing::Values(RefusalCase{1, "Unable to delete the page: You can only delete the last page"},
                      RefusalCase{2, "Unable to delete the page: Page is a composite of another page"},
                      RefusalCase{3, "Unable to delete the page: You can't delete the always page"},
                      RefusalCase{7, "Unable to delete the page: "}));

TEST_F(DesignerPages, MovesSwapTheRowsAndListTheMovedPage) {
  // Page 1 (the startup page) moves down to 2, then back up to 1.
  Peer.On(Wire().U16(36).U8(1).U8(2), test::Status());
  Peer.On(test::GaugeListRequest(2, true), test::GaugeListReply({}));
  Choose(D().MovePageDown);
  ExpectSent(Wire().U16(36).U8(1).U8(2).bytes() + test::GaugeListRequest(2, true));
  // Row contents swap while the number column stays. The '*' marker moves with Main.
  EXPECT_EQ(GridRow(D().PageGrid, 2),
            (std::vector<std::string>{"1", "Boost", "program boost;\r\nbegin\r\nend.", "1", "1"}));
  EXPECT_EQ(GridRow(D().PageGrid, 3),
            (std::vector<std::string>{"2", "*Main", "main.pas", "1", "0"}));
  EXPECT_EQ(D().PageName(3), "Main");
  EXPECT_EQ(D().PageGrid.Row(), 3);
  EXPECT_EQ(D().CurrentPage, 2);

  Peer.On(Wire().U16(36).U8(2).U8(1), test::Status());
  Peer.On(test::GaugeListRequest(1, true), test::GaugeListReply({}));
  // Moving up sends the indexes in the order 2, 1 and lists page 1 again.
  Choose(D().MovePageUp);
  ExpectSent(Wire().U16(36).U8(2).U8(1).bytes() + test::GaugeListRequest(1, true));
  EXPECT_EQ(GridRow(D().PageGrid, 2),
            (std::vector<std::string>{"1", "*Main", "main.pas", "1", "0"}));
  EXPECT_EQ(D().PageGrid.Row(), 2);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerPages, MovesBeyondTheEndsAreRefusedInTheLog) {
  // The menu disables both items there; the handlers refuse on their own too
  // when an item is activated all the same.
  SelectPage(1);
  D().MovePageUp.activate();
  SelectPage(4);
  D().MovePageDown.activate();
  ExpectNothingSent();
  // The last two lines of Memo1 hold one refusal per direction.
  EXPECT_EQ(D().Memo1.Line(D().Memo1.Count() - 2), "can't move this row up");
  EXPECT_EQ(D().Memo1.Line(D().Memo1.Count() - 1), "can't move this row down");
}

TEST_F(DesignerPages, StartupPageMovesTheMarkerOnReload) {
  SelectPage(3);
  // Row 3 is page index 2. The reload then reports 2 as the startup page.
  Peer.On(Wire().U16(43).U8(2), test::Status());
  ScriptReload(test::SmallPageSet(), -1, 2);
  Choose(D().SetAsStartupPage);
  ExpectSent(Wire().U16(43).U8(2).bytes() + Reload());
  // The marker leaves row 2 and is put on the new startup page's row.
  EXPECT_EQ(D().PageGrid.Cells(1, 2), "Main");
  EXPECT_EQ(D().PageGrid.Cells(1, 3), "*Boost");

  // A refusal still reloads the list, and the message names the index that was sent.
  Peer.On(Wire().U16(43).U8(2), test::Status(1));
  ScriptReload(test::SmallPageSet(), -1, 2);
  Choose(D().SetAsStartupPage);
  ExpectSent(Wire().U16(43).U8(2).bytes() + Reload());
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to set the startup page to 2"});
}

TEST_F(DesignerPages, ExportOffersTheRealNameAndSendsTheFileName) {
  // The proposal is the bare name without the marker, plus .xmp. The request carries page index 1
  // and the full path.
  Peer.On(Wire().U16(37).U8(1).Str("c:\\exports\\Main.xmp"), test::Status(0));
  Choose(D().ExportPage);
  ExpectSent(Wire().U16(37).U8(1).Str("c:\\exports\\Main.xmp"));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].Caption, "Export to SD card as");
  EXPECT_EQ(Seen[0].Text, "c:\\exports\\");
  EXPECT_EQ(Seen[0].Value, "Main.xmp");
  EXPECT_EQ(Seen[1].Text, "Page succesfully exported to c:\\exports\\Main.xmp on the SD card");

  Messages.clear();
  Inputs = {"dash.xmp"};
  // Status(1) gives the failure message.
  Peer.On(Wire().U16(37).U8(1).Str("c:\\exports\\dash.xmp"), test::Status(1));
  Choose(D().ExportPage);
  ExpectSent(Wire().U16(37).U8(1).Str("c:\\exports\\dash.xmp"));
  EXPECT_EQ(Messages.back(), "The export command failed.");

  Messages.clear();
  // An empty answer is refused. The next dialog is then answered cancelled, and neither dialog
  // sends anything.
  Inputs = {""};
  Choose(D().ExportPage);
  Answers = {false};
  Choose(D().ExportPage);
  ExpectNothingSent();
  // Each input dialog's text, the directory, is recorded in Messages, and the refusal appears
  // between the two.
  EXPECT_EQ(Messages, (std::vector<std::string>{"c:\\exports\\", "You must enter a filename",
                                                "c:\\exports\\"}));
}

TEST_F(DesignerPages, ImportReloadsThenReports) {
  std::vector<TestPage> Five = test::SmallPageSet();
  Five.push_back({"Imported", "", 0, 0});
  // Blank input is not refused. It is sent as typed, after the directory.
  Inputs = {"  "};
  Peer.On(Wire().U16(38).Str("c:\\exports\\  "), test::Status(0));
  ScriptReload(Five);
  Choose(D().ImportPage);
  ExpectSent(Wire().U16(38).Str("c:\\exports\\  ").bytes() + Reload());
  EXPECT_EQ(Seen[0].Caption, "Import from SD card");
  EXPECT_EQ(Seen[0].Value, "");
  // The success message comes after the reload and shows the path with its two spaces.
  EXPECT_EQ(Messages.back(), "Page succesfully imported from c:\\exports\\   on the SD card");
  EXPECT_EQ(D().PageGrid.RowCount(), 6);

  Inputs = {"missing.xmp"};
  // A failed import also reloads the list before it is reported.
  Peer.On(Wire().U16(38).Str("c:\\exports\\missing.xmp"), test::Status(1));
  ScriptReload(Five);
  Choose(D().ImportPage);
  ExpectSent(Wire().U16(38).Str("c:\\exports\\missing.xmp").bytes() + Reload());
  EXPECT_EQ(Messages.back(), "The import command failed.");

  Inputs = {""};
  Choose(D().ImportPage);
  ExpectNothingSent();
  EXPECT_EQ(Messages.back(), "You must enter a filename");
}

TEST_F(DesignerPages, ResyncRedrawsTheCurrentPage) {
  // The peer answers with a single byte 0, and no message is shown.
  Peer.On(Wire().U16(3).U8(1).U8(1), Wire().U8(0));
  ASSERT_TRUE(test::Press(D().RedrawButton));
  ExpectSent(Wire().U16(3).U8(1).U8(1));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerPages, NameTypedWhenTheConnectionIsLostAddsNoSecondBox) {
  // A name is being typed when the reply to an earlier request is lost.
  Peer.On(test::GaugeListRequest(2, true), test::GaugeListReply({}));
  // Editing row 3 selects page index 2, hence the gauge list scripted above.
  D().PageGrid.EditCell(1, 3);
  ASSERT_TRUE(PumpUntil([&] { return D().PageGrid.Editor() != nullptr; }));
  D().PageGrid.Editor()->Entry().set_text("Turbo");
  // The redraw request for the newly selected page is dropped, which loses the connection while
  // the editor is still open.
  Peer.Expect(Wire().U16(3).U8(2).U8(1)).Drop();
  ASSERT_TRUE(test::Press(D().RedrawButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  // Lets the edit that was still open finish after the disconnect.
  Settle();
  // The name goes out behind the loss and fails without a box of its own.
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to redraw the page"});
  // After the loss, adding pages is disabled and the grid keeps only its title row.
  EXPECT_FALSE(D().AddPageButton->get_sensitive());
  EXPECT_EQ(D().PageGrid.RowCount(), 1);
}

TEST_F(DesignerPages, LostPageListIsReportedOnce) {
  // The add succeeds, but the reload's page list request is dropped.
  Peer.On(Wire().U16(13), test::Status()).Expect(test::PageListRequest()).Drop();
  ASSERT_TRUE(test::Press(D().AddPageButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  // Only the loss message is shown, without a second message for the missing list.
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_FALSE(D().AddPageButton->get_sensitive());
  EXPECT_EQ(D().PageGrid.RowCount(), 1);
}

} // namespace
