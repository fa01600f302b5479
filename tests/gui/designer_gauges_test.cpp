/*
 * Tests the screen designer's gauge list against a scripted peer. Each test queues replies with
 * Peer.On or Peer.Expect, works a button, grid cell, menu item or dialog, and then compares the
 * exact bytes sent (ExpectSent, ExpectNothingSent) and the grids, button states and dialogs that
 * result. The fixture starts on page index 1 with two gauges, rpm and boost, below the title row.
 * Failure cases either drop the reply or answer with a nonzero Status, then pump until MainForm is
 * disconnected and compare the captured Messages. Gate, WaitReceived and Release hold a reply back
 * so the test can click elsewhere before it arrives.
 */
#include "gaugefixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestGauge;
using test::Wire;

// Adds helpers for the gauge-type dialog and for switching pages on top of GaugeFixture. Gauge
// requests name the page index first and the gauge index second, as in PropertiesRequest(1, 0) for
// row 1 of the starting page.
class DesignerGauges : public test::GaugeFixture {
protected:
  // Answers the gauge-type dialog once it is up: Choose runs inside it.
  void AnswerGaugeType(std::function<void()> Choose) {
    // Every test here calls this before pressing AddGaugeButton, so the answer is registered
    // before the modal dialog opens.
    test::WhenModal(*AddGaugeForm, std::move(Choose));
  }
  // Index is the zero-based item of the type list, where item 8 is TouchGauge. Double=true
  // double-clicks the item, which the dialog treats like OK.
  void ClickGaugeType(int Index, bool Double = false) {
    test::ClickTreeRow(AddGaugeForm->ListBox1.View(), Index, 0, Double);
  }
  // Clicks another page row; its gauges are listed.
  void SelectPage(int Row, const std::vector<TestGauge> &Gauges) {
    // The tree view has no title row, so grid row Row is tree row Row-1, and that is also the page
    // index. For example, Row 3 is tree row 2 and sends GaugeListRequest(2, true).
    Bytes Request = test::GaugeListRequest(static_cast<uint8_t>(Row - 1), true);
    Peer.On(Request, test::GaugeListReply(Gauges));
    test::ClickTreeRow(D().PageGrid.View(), Row - 1);
    // Consuming the list request here keeps it out of the test's later ExpectSent checks.
    ExpectSent(Request);
  }
};

TEST_F(DesignerGauges, SelectingARowAsksForItsPropertiesOnce) {
  // The row holds number, type, name, X, Y, width and height. Row 1 is gauge 0, a 200 by 200
  // needle gauge at 10,20.
  EXPECT_EQ(GridRow(D().GaugeGrid, 1),
            (std::vector<std::string>{"0", "NeedleGauge", "rpm", "10", "20", "200", "200"}));
  SelectGauge(1, test::NeedleProperties());
  // The title row plus eight property rows.
  EXPECT_EQ(D().PropertyGrid.RowCount(), 9);
  EXPECT_EQ(GridRow(D().PropertyGrid, 3), (std::vector<std::string>{"Caption", "String", "Engine"}));
  // PropertiesGaugeRow records which gauge row the property grid belongs to.
  EXPECT_EQ(D().PropertiesGaugeRow, 1);
  EXPECT_FALSE(D().MoveGaugeUpList->get_sensitive());
  EXPECT_TRUE(D().MoveGaugeDownList->get_sensitive());
  // DoAction is enabled only for a TouchGauge, and this row is a NeedleGauge.
  EXPECT_FALSE(D().DoAction->get_sensitive());
  // The row already shown asks for nothing.
  ClickGaugeRow(1);
  ExpectNothingSent();

  SelectGauge(2, test::BoostProperties());
  EXPECT_EQ(PropertyValue("Caption"), "Boost");
  // On the last of the two rows the arrows flip: up is enabled and down is disabled.
  EXPECT_TRUE(D().MoveGaugeUpList->get_sensitive());
  EXPECT_FALSE(D().MoveGaugeDownList->get_sensitive());
}

TEST_F(DesignerGauges, TheOnlyGaugeOfAPageIsAskedForAgainOnEveryClick) {
  // Row 3 is page index 2, and its single gauge is index 0.
  SelectPage(3, {{"ValueGauge", "afr", 0, 0, 50, 50}});
  // Two identical On entries give one reply per click, because each click on this row sends the
  // request again.
  Peer.On(test::PropertiesRequest(2, 0), test::PropertiesReply(test::BoostProperties()))
      .On(test::PropertiesRequest(2, 0), test::PropertiesReply(test::BoostProperties()));
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(2, 0));
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(2, 0));
}

TEST_F(DesignerGauges, PageWithoutGaugesOffersNothingToDeleteDuplicateOrExport) {
  SelectPage(4, {});
  // The title row is all that remains when the list is empty.
  EXPECT_EQ(D().GaugeGrid.RowCount(), 1);
  ASSERT_TRUE(test::Press(D().DeleteGaugeButton));
  // The export item cannot be chosen here, while duplicate can be chosen but still sends nothing
  // and shows no message.
  EXPECT_FALSE(ChooseFromGaugeMenu(D().ExportGauge));
  EXPECT_TRUE(ChooseFromGaugeMenu(D().DuplicateGauge));
  ExpectNothingSent();
  EXPECT_TRUE(Messages.empty());
  // The arrows have no guard: the title row is no gauge number.
  ASSERT_TRUE(test::Press(D().GaugeLeft));
  ExpectNothingSent();
  // The arrow press shows exactly one dialog, an error, and sends nothing.
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error);
}

TEST_F(DesignerGauges, AddTouchGaugeAppendsSelectsAndAsksForItsProperties) {
  EXPECT_EQ(AddGaugeForm->Caption(), "Choose Gauge Type");
  // The list offers 19 types, and no item is preselected when the dialog is first shown.
  EXPECT_EQ(AddGaugeForm->ListBox1.Count(), 19);
  EXPECT_EQ(AddGaugeForm->ListBox1.Item(8), "TouchGauge");
  EXPECT_EQ(AddGaugeForm->ListBox1.ItemIndex(), -1);
  // The default name is the type followed by 1. The new gauge becomes index 2 after the existing 0
  // and 1, so its properties are asked for as PropertiesRequest(1, 2).
  Peer.On(test::AddGaugeRequest("TouchGauge", "TouchGauge1"), test::Status())
      .On(test::PropertiesRequest(1, 2), test::PropertiesReply({{"ActionScript", "String", ""}}));
  AnswerGaugeType([&] {
    ClickGaugeType(8);
    test::Press(AddGaugeForm->OKButton);
  });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  // The add and the property request go out back to back, so they are compared as one byte string.
  ExpectSent(test::AddGaugeRequest("TouchGauge", "TouchGauge1") + test::PropertiesRequest(1, 2));
  EXPECT_EQ(D().GaugeGrid.RowCount(), 4);
  EXPECT_EQ(GridRow(D().GaugeGrid, 3),
            (std::vector<std::string>{"2", "TouchGauge", "TOUCHGAUGE1", "", "", "", ""}));
  // The new row is selected, and the property grid now belongs to it.
  EXPECT_EQ(D().GaugeGrid.Row(), 3);
  EXPECT_TRUE(D().DoAction->get_sensitive());
  EXPECT_EQ(PropertyValue("ActionScript"), "");
  // The dialog keeps its choice; a double click chooses like OK.
  EXPECT_EQ(AddGaugeForm->ListBox1.ItemIndex(), 8);
  // The third gauge becomes index 3 at grid row 4.
  Peer.On(test::AddGaugeRequest("XYGauge", "XYGauge1"), test::Status())
      .On(test::PropertiesRequest(1, 3), test::PropertiesReply({}));
  // Item 10 is XYGauge. The double click alone adds it, with no OK press.
  AnswerGaugeType([&] { ClickGaugeType(10, true); });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  ExpectSent(test::AddGaugeRequest("XYGauge", "XYGauge1") + test::PropertiesRequest(1, 3));
  // Cells takes column, then row, and column 2 is the name.
  EXPECT_EQ(D().GaugeGrid.Cells(2, 4), "XYGAUGE1");
}

TEST_F(DesignerGauges, FirstGaugeOfAnEmptyPageIsSelectedAndAskedFor) {
  // Row 4 is page index 3, which has no gauges.
  SelectPage(4, {});
  Peer.On(test::AddGaugeRequest("NeedleGauge", "NeedleGauge1"), test::Status())
      .On(test::PropertiesRequest(3, 0), test::PropertiesReply({}));
  AnswerGaugeType([&] {
    ClickGaugeType(0);
    test::Press(AddGaugeForm->OKButton);
  });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  // The first gauge on the page gets index 0, so PropertiesRequest(3, 0) follows the add.
  ExpectSent(test::AddGaugeRequest("NeedleGauge", "NeedleGauge1") + test::PropertiesRequest(3, 0));
  EXPECT_EQ(GridRow(D().GaugeGrid, 1)[0], "0");
  EXPECT_EQ(D().GaugeGrid.Row(), 1);
}

TEST_F(DesignerGauges, GaugeTypeDialogCancelledOrLeftWithoutAChoiceAddsNothing) {
  // OK is pressed with no type chosen, since ItemIndex starts at -1.
  AnswerGaugeType([&] { test::Press(AddGaugeForm->OKButton); });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  AnswerGaugeType([&] {
    // Here a type is chosen before Button2 closes the dialog. Neither closing of the dialog adds a
    // row.
    ClickGaugeType(3);
    test::Press(AddGaugeForm->Button2);
  });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  ExpectNothingSent();
  EXPECT_EQ(D().GaugeGrid.RowCount(), 3);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerGauges, FailedAddSaysSoAndDisconnects) {
  // Dropping the reply to the add loses the connection. The one message then shows, and the
  // dialog's OK button is left insensitive.
  Peer.Expect(test::AddGaugeRequest("GridGauge", "GridGauge1")).Drop();
  AnswerGaugeType([&] {
    ClickGaugeType(15);
    test::Press(AddGaugeForm->OKButton);
  });
  ASSERT_TRUE(test::Press(D().AddGaugeButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to add the new gauge"});
  EXPECT_FALSE(AddGaugeForm->OKButton->get_sensitive());
}

TEST_F(DesignerGauges, DeleteSendsTheIndexAndReloadsWithoutTheDeletedGaugesProperties) {
  SelectGauge(2, test::BoostProperties());
  // Row 2 is gauge index 1. After the delete, the list is reloaded with the false flag, and only
  // the first gauge comes back.
  Peer.On(test::DeleteGaugeRequest(1), test::Status())
      .On(test::GaugeListRequest(1, false), test::GaugeListReply({test::TwoGauges()[0]}));
  ASSERT_TRUE(test::Press(D().DeleteGaugeButton));
  ExpectSent(test::DeleteGaugeRequest(1) + test::GaugeListRequest(1, false));
  EXPECT_EQ(GaugeNames(), std::vector<std::string>{"rpm"});
  // The boost gauge is gone: its properties are not left to be edited as
  // if they were the gauge now selected.
  EXPECT_EQ(D().PropertyGrid.RowCount(), 1);
  SelectGauge(1, test::NeedleProperties());
  EXPECT_EQ(PropertyValue("Caption"), "Engine");
}

TEST_F(DesignerGauges, DeletingTheFirstOfTwoLeavesNoPropertiesOfTheOtherUnderItsRow) {
  SelectGauge(1, test::NeedleProperties());
  // Gauge 0 is deleted, so after the reload row 1 holds the boost gauge as the new index 0.
  Peer.On(test::DeleteGaugeRequest(0), test::Status())
      .On(test::GaugeListRequest(1, false), test::GaugeListReply({test::TwoGauges()[1]}))
      .On(test::PropertiesRequest(1, 0), test::PropertiesReply(test::BoostProperties()));
  ASSERT_TRUE(test::Press(D().DeleteGaugeButton));
  ExpectSent(test::DeleteGaugeRequest(0) + test::GaugeListRequest(1, false));
  EXPECT_EQ(D().PropertyGrid.RowCount(), 1);
  // Clicking the row the deleted gauge had shows the gauge that is there now.
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(1, 0));
  EXPECT_EQ(PropertyValue("Caption"), "Boost");
}

TEST_F(DesignerGauges, RenameSendsTheNewNameOnlyWhenItChanged) {
  // Column 2 of row 1 is the name cell. Typing the current name sends nothing.
  TypeIntoCell(D().GaugeGrid, 2, 1, "rpm");
  ExpectNothingSent();
  Peer.On(test::RenameGaugeRequest(1, 0, "tacho"), test::Status());
  TypeIntoCell(D().GaugeGrid, 2, 1, "tacho");
  // The rename carries page 1, gauge 0 and the typed text, which the cell keeps in its own case.
  ExpectSent(test::RenameGaugeRequest(1, 0, "tacho"));
  EXPECT_EQ(D().GaugeGrid.Cells(2, 1), "tacho");
  // SavedGaugeName becomes the new name, so typing "tacho" again would count as unchanged.
  EXPECT_EQ(D().SavedGaugeName, "tacho");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(DesignerGauges, RefusedRenamePutsTheOldNameBackIntoItsOwnRow) {
  // The reply comes after the user went on to the other gauge: the old name
  // goes back into the renamed gauge's row, not the selected one.
  std::vector<std::string> Shown;
  // OnDialog runs as the loss message is shown, so it captures the grid at the moment the old name
  // has been restored.
  OnDialog = [&](const kvx::TDialogRequest &) { Shown = GaugeNames(); };
  // Gate holds the peer before it answers the rename, and Drop then closes the connection without
  // a reply.
  Peer.Expect(test::RenameGaugeRequest(1, 0, "tacho")).Gate().Drop();
  TypeIntoCell(D().GaugeGrid, 2, 1, "tacho");
  // Sent.size() counts the bytes sent so far. Adding the rename's length gives the total the peer
  // must hold before the test clicks row 2.
  ASSERT_TRUE(Peer.WaitReceived(Sent.size() + test::RenameGaugeRequest(1, 0, "tacho").size()));
  ClickGaugeRow(2);
  // The held drop is released only after row 2 has been selected.
  Peer.Release();
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_EQ(Shown, (std::vector<std::string>{"rpm", "boost"}));
}

TEST_F(DesignerGauges, MoveUpSwapsTheRowsAtOnceAndKeepsTheMovedGaugesProperties) {
  SelectGauge(2, test::BoostProperties());
  // The arguments are page 1 followed by the two gauge indexes being swapped, 1 and 0.
  Peer.On(test::SwapGaugesRequest(1, 1, 0), test::Status());
  ASSERT_TRUE(test::Press(D().MoveGaugeUpList));
  // The grid is checked before ExpectSent because the swap is shown at once. The number column
  // stays with its row while every other cell moves.
  EXPECT_EQ(GridRow(D().GaugeGrid, 1),
            (std::vector<std::string>{"0", "ValueGauge", "boost", "300", "20", "120", "60"}));
  EXPECT_EQ(GridRow(D().GaugeGrid, 2),
            (std::vector<std::string>{"1", "NeedleGauge", "rpm", "10", "20", "200", "200"}));
  // The selection follows the moved gauge up to row 1.
  EXPECT_EQ(D().GaugeGrid.Row(), 1);
  ExpectSent(test::SwapGaugesRequest(1, 1, 0));
  EXPECT_FALSE(D().MoveGaugeUpList->get_sensitive());
  EXPECT_TRUE(D().MoveGaugeDownList->get_sensitive());
  // The moved gauge's properties stay, and are its own under its new number.
  EXPECT_EQ(PropertyValue("Caption"), "Boost");
  // The caption edit now goes out as gauge 0, the moved gauge's new number.
  Peer.On(test::UpdatePropertyRequest(1, 0, "Caption", "Turbo"), test::Status());
  // Column 2 of property row 3 is the Caption value.
  TypeIntoCell(D().PropertyGrid, 2, 3, "Turbo");
  ExpectSent(test::UpdatePropertyRequest(1, 0, "Caption", "Turbo"));
  // The row the moved gauge left now holds the other one, which is asked for.
  SelectGauge(2, test::NeedleProperties());
  EXPECT_EQ(PropertyValue("Caption"), "Engine");
}

TEST_F(DesignerGauges, MoveDownSwapsWithTheNextRow) {
  SelectGauge(1, test::NeedleProperties());
  Peer.On(test::SwapGaugesRequest(1, 0, 1), test::Status());
  ASSERT_TRUE(test::Press(D().MoveGaugeDownList));
  // Moving down sends the same indexes in the order 0, 1.
  ExpectSent(test::SwapGaugesRequest(1, 0, 1));
  EXPECT_EQ(GaugeNames(), (std::vector<std::string>{"boost", "rpm"}));
  EXPECT_EQ(D().GaugeGrid.Cells(0, 1), "0");
  EXPECT_EQ(D().GaugeGrid.Cells(0, 2), "1");
  EXPECT_EQ(D().GaugeGrid.Row(), 2);
  // Both the selection and PropertiesGaugeRow follow the gauge down to row 2.
  EXPECT_EQ(D().PropertiesGaugeRow, 2);
}

TEST_F(DesignerGauges, MoveOffTheEndOfTheListIsLoggedAndSendsNothing) {
  // The arrow stays enabled from the last selection when another page's
  // list comes in with fewer rows.
  SelectGauge(2, test::BoostProperties());
  ASSERT_TRUE(D().MoveGaugeUpList->get_sensitive());
  // Page index 2 lists a single gauge.
  SelectPage(3, {{"ValueGauge", "afr", 0, 0, 50, 50}});
  // The press still fires because the button is sensitive. The refusal appears only as the last
  // line of Memo1.
  ASSERT_TRUE(test::Press(D().MoveGaugeUpList));
  ExpectNothingSent();
  EXPECT_EQ(D().Memo1.Line(D().Memo1.Count() - 1), "can't move this row up");
}

TEST_F(DesignerGauges, FailedSwapSaysSoAndDisconnectsKeepingTheLocalSwap) {
  SelectGauge(2, test::BoostProperties());
  std::vector<std::string> Shown;
  OnDialog = [&](const kvx::TDialogRequest &) { Shown = GaugeNames(); };
  // Status(1) refuses the swap.
  Peer.Expect(test::SwapGaugesRequest(1, 1, 0)).Reply(test::Status(1));
  // A reply is scripted for the logout request that can go out as the refused swap disconnects.
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(D().MoveGaugeUpList));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"Failed to swap the gauges around"});
  // At the moment of the message the local swap is still shown, boost first, and it is not undone.
  EXPECT_EQ(Shown, (std::vector<std::string>{"boost", "rpm"}));
}

// Name becomes the test's suffix. X and Y are the delta that the DeltaRequest must carry.
struct NudgeCase {
  const char *Name;
  // Items 0 to 4 stand for steps 1, 5, 10, 50 and 100, as the table below shows.
  int Step; // DeltaListBox item
  // A pointer to the arrow button member, read through D().*Arrow.
  Gtk::Button *TScreenDesigner::*Arrow;
  int32_t X, Y;
};

// Left gives negative X and right positive X, up gives positive Y and down negative Y. For
// example, UpBy50 picks item 3 and GaugeUp and expects DeltaRequest(1, 0, 0, 50).
const NudgeCase Nudges[] = {
    {"LeftBy50", 3, &TScreenDesigner::GaugeLeft, -50, 0},
    {"UpBy50", 3, &TScreenDesigner::GaugeUp, 0, 50},
    {"DownBy1", 0, &TScreenDesigner::GaugeDown, 0, -1},
    {"RightBy5", 1, &TScreenDesigner::GaugeRight, 5, 0},
    {"RightBy10", 2, &TScreenDesigner::GaugeRight, 10, 0},
    {"LeftBy100", 4, &TScreenDesigner::GaugeLeft, -100, 0},
};

// Runs each NudgeCase on the gauge fixture.
class GaugeNudge : public DesignerGauges, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(GaugeNudge, SendsTheStepAndShowsTheNewPosition) {
  SelectGauge(1, test::NeedleProperties());
  test::ClickTreeRow(D().DeltaListBox.View(), GetParam().Step);
  // Lets the new step take effect before the arrow is pressed.
  PumpFor(20);
  // The reply gives the new position, 60,70, whatever the delta was.
  Peer.On(test::DeltaRequest(1, 0, GetParam().X, GetParam().Y), test::DeltaReply(60, 70));
  // Pressing the arrow member of the designer named by the case.
  ASSERT_TRUE(test::Press(D().*GetParam().Arrow));
  ExpectSent(test::DeltaRequest(1, 0, GetParam().X, GetParam().Y));
  EXPECT_EQ(PropertyValue("GaugeX"), "60");
  EXPECT_EQ(PropertyValue("GaugeY"), "70");
  // Only the rows named exactly so.
  EXPECT_EQ(PropertyValue("gaugex"), "10");
  // The hidden position cells stay as listed.
  EXPECT_EQ(D().GaugeGrid.Cells(3, 1), "10");
  EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, GaugeNudge, ::testing::ValuesIn(Nudges),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(DesignerGauges, NewPositionIsNotWrittenIntoAnotherGaugesProperties) {
  SelectGauge(1, test::NeedleProperties());
  // Without a click in DeltaListBox the step is 1, so GaugeRight sends 1,0. The reply 11,20 is
  // held until row 2 is selected.
  Peer.Expect(test::DeltaRequest(1, 0, 1, 0)).Gate().Reply(test::DeltaReply(11, 20));
  ASSERT_TRUE(test::Press(D().GaugeRight));
  ASSERT_TRUE(Peer.WaitReceived(Sent.size() + test::DeltaRequest(1, 0, 1, 0).size()));
  Peer.On(test::PropertiesRequest(1, 1), test::PropertiesReply(test::BoostProperties()));
  ClickGaugeRow(2);
  Peer.Release();
  // The delta is sent first and the property request for gauge 1 second.
  ExpectSent(test::DeltaRequest(1, 0, 1, 0) + test::PropertiesRequest(1, 1));
  // The boost gauge's own X stays in place. The held position for gauge 0 is not written over it.
  EXPECT_EQ(PropertyValue("GaugeX"), "300");
}

TEST_F(DesignerGauges, FailedNudgeSaysSoAndDisconnects) {
  SelectGauge(1, test::NeedleProperties());
  // With the default step, GaugeUp sends 0,1.
  Peer.Expect(test::DeltaRequest(1, 0, 0, 1)).Drop();
  ASSERT_TRUE(test::Press(D().GaugeUp));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to move the gauge."});
}

TEST_F(DesignerGauges, ExportProposesTheGaugeNameAndSendsTheAnswerAsTyped) {
  SelectGauge(1, test::NeedleProperties());
  // The first export sends the proposed file name and succeeds. The second sends the directory
  // alone and gets Status(1).
  Peer.On(test::ExportGaugeRequest(0, "c:\\exports\\rpm.xmg"), test::Status())
      .On(test::ExportGaugeRequest(0, "c:\\exports\\"), test::Status(1));
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ExportGauge));
  ExpectSent(test::ExportGaugeRequest(0, "c:\\exports\\rpm.xmg"));
  ASSERT_EQ(Seen.size(), 2u);
  // The input dialog shows the directory as its text and proposes the gauge name with the .xmg
  // extension as the value.
  EXPECT_EQ(Seen[0].Caption, "Export to SD card as");
  EXPECT_EQ(Seen[0].Text, "c:\\exports\\");
  EXPECT_EQ(Seen[0].Value, "rpm.xmg");
  EXPECT_EQ(Seen[1].Text, "Export to c:\\exports\\rpm.xmg completed");
  // Inputs answers the next input dialog. An empty answer is still sent, as the bare directory.
  Inputs.push_back("");
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ExportGauge));
  ExpectSent(test::ExportGaugeRequest(0, "c:\\exports\\"));
  EXPECT_EQ(Messages.back(), "The export failed!");
  // Cancelled: nothing goes.
  Answers.push_back(false);
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ExportGauge));
  ExpectNothingSent();
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(DesignerGauges, ImportNeedsANameAndReloadsTheListWhateverTheOutcome) {
  SelectGauge(1, test::NeedleProperties());
  // No answer is queued, so the dialog returns its empty proposal. Import refuses that and sends
  // nothing.
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ImportGauge));
  ExpectNothingSent();
  EXPECT_EQ(Shown(), std::vector<std::string>{"You must enter a filename"});
  EXPECT_EQ(Seen[0].Caption, "Import from SD card");
  EXPECT_EQ(Seen[0].Value, "");

  Messages.clear();
  std::vector<TestGauge> Three = test::TwoGauges();
  Three.push_back({"BitmapGauge", "logo", 0, 0, 80, 80});
  // Each import dialog takes the next entry of Inputs.
  Inputs = {"dial.xmg", "gone.xmg"};
  Peer.On(test::ImportGaugeRequest("c:\\exports\\dial.xmg"), test::Status())
      .On(test::GaugeListRequest(1, false), test::GaugeListReply(Three))
      .On(test::ImportGaugeRequest("c:\\exports\\gone.xmg"), test::Status(1))
      .On(test::GaugeListRequest(1, false), test::GaugeListReply(Three));
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ImportGauge));
  // Every import is followed by a list reload with the false flag, whether or not it succeeded.
  ExpectSent(test::ImportGaugeRequest("c:\\exports\\dial.xmg") + test::GaugeListRequest(1, false));
  EXPECT_EQ(D().GaugeGrid.RowCount(), 4);
  // The list was reloaded under the properties: they are let go.
  EXPECT_EQ(D().PropertyGrid.RowCount(), 1);
  ASSERT_TRUE(ChooseFromGaugeMenu(D().ImportGauge));
  ExpectSent(test::ImportGaugeRequest("c:\\exports\\gone.xmg") + test::GaugeListRequest(1, false));
  // Shown() still holds the first refusal although Messages was cleared, so it reads a record this
  // test does not clear.
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{
                "You must enter a filename", "Gauge succesfully imported from c:\\exports\\dial.xmg on the SD card",
                "The import command failed."}));
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(DesignerGauges, DuplicateSendsTheGaugeAndReloadsTheListWhateverTheOutcome) {
  SelectGauge(2, test::BoostProperties());
  std::vector<TestGauge> Three = test::TwoGauges();
  // The reloaded list shows the boost gauge twice.
  Three.push_back(Three[1]);
  Peer.On(test::DuplicateGaugeRequest(1), test::Status())
      .On(test::GaugeListRequest(1, false), test::GaugeListReply(Three))
      .On(test::DuplicateGaugeRequest(1), test::Status(2))
      .On(test::GaugeListRequest(1, false), test::GaugeListReply(Three));
  ASSERT_TRUE(ChooseFromGaugeMenu(D().DuplicateGauge));
  ExpectSent(test::DuplicateGaugeRequest(1) + test::GaugeListRequest(1, false));
  EXPECT_EQ(D().GaugeGrid.RowCount(), 4);
  EXPECT_EQ(D().PropertyGrid.RowCount(), 1);
  EXPECT_TRUE(Messages.empty());
  ASSERT_TRUE(ChooseFromGaugeMenu(D().DuplicateGauge));
  ExpectSent(test::DuplicateGaugeRequest(1) + test::GaugeListRequest(1, false));
  EXPECT_EQ(Messages, std::vector<std::string>{"The duplicate command failed."});
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(DesignerGauges, DoActionTouchesTheSelectedTouchGauge) {
  // Row 1 of page index 2 is a TouchGauge, which enables DoAction once it is selected.
  SelectPage(3, {{"TouchGauge", "menu", 0, 0, 50, 50}, {"ValueGauge", "afr", 0, 0, 50, 50}});
  Peer.On(test::PropertiesRequest(2, 0), test::PropertiesReply({}));
  ClickGaugeRow(1);
  ExpectSent(test::PropertiesRequest(2, 0));
  ASSERT_TRUE(D().DoAction->get_sensitive());
  // The touch carries the gauge index 0. The second touch is refused with Status(1).
  Peer.On(test::ScreenTouchRequest(0), test::Status())
      .On(test::ScreenTouchRequest(0), test::Status(1));
  ASSERT_TRUE(test::Press(D().DoAction));
  ExpectSent(test::ScreenTouchRequest(0));
  EXPECT_TRUE(Messages.empty());
  ASSERT_TRUE(test::Press(D().DoAction));
  ExpectSent(test::ScreenTouchRequest(0));
  // A refused touch shows a message but keeps the connection.
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to execute the touch action"});
  EXPECT_TRUE(MainForm->Connected);
  // Another type of gauge has no action.
  Peer.On(test::PropertiesRequest(2, 1), test::PropertiesReply({}));
  ClickGaugeRow(2);
  ExpectSent(test::PropertiesRequest(2, 1));
  EXPECT_FALSE(D().DoAction->get_sensitive());
}

TEST_F(DesignerGauges, EveryNightModeClickTogglesTheControllersNightMode) {
  // Each click sends the same NIGHTMODE action, so two successful clicks leave the box unticked
  // again.
  Peer.On(test::TouchActionRequest("NIGHTMODE"), test::Status())
      .On(test::TouchActionRequest("NIGHTMODE"), test::Status());
  D().NightMode->clicked();
  D().NightMode->clicked();
  ExpectSent(test::TouchActionRequest("NIGHTMODE") + test::TouchActionRequest("NIGHTMODE"));
  EXPECT_FALSE(D().NightMode->get_active());
  // The third click's request is dropped, which loses the connection.
  Peer.Expect(test::TouchActionRequest("NIGHTMODE")).Drop();
  D().NightMode->clicked();
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to toggle night mode"});
  // The disconnect unticked it without sending.
  EXPECT_FALSE(D().NightMode->get_active());
  // The dropped request did go out before the disconnect.
  ExpectSent(test::TouchActionRequest("NIGHTMODE"));
}

} // namespace
