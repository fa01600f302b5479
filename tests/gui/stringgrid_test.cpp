/*
 * Tests kvx::TStringGrid, a grid of cells drawn by a Gtk::TreeView in which row 0 holds the titles
 * and has no model row, so grid row R is model row R-1. The fixture fills five columns over three
 * data rows, hides two and makes the first read-only; tests then drive selection, clicks, cell
 * editors and their events (OnSelectEditor, OnGetEditText, OnEditingDone, OnEditButtonClick) as a
 * user would. Editors open through the main loop, so Edit pumps until one exists, and boxes shown
 * from an edit's end run nested loops that several tests go through with the real message boxes.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/stringgrid.h"
#include "support/guitest.h"

namespace {

using kvx::TCellEditorKind;

struct Counted {
  // The shared counter goes up on construction and down on destruction, so it tells how many row
  // objects are still alive.
  explicit Counted(int &Alive) : Alive(Alive) { ++Alive; }
  ~Counted() { --Alive; }
  int &Alive;
};

class StringGrid : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::InitToolkit(); }

  StringGrid() {
    Scroller.add(View);
    Window.add(Scroller);
    Window.set_default_size(500, 300);
    // The grid is held by unique_ptr so a test can destroy it while the window and view live on.
    Grid = std::make_unique<kvx::TStringGrid>(View);
    Grid->SetTitles({"Page", "Name", "Script", "Carousel", "PassThrough"});
    // Width zero hides the column, but its cells can still be read and written.
    Grid->SetColWidth(3, 0);
    Grid->SetColWidth(4, 0);
    Grid->SetReadOnly(0, true);
    // Four rows are the title row plus three data rows.
    Grid->SetRowCount(4);
    for (int R = 1; R < 4; ++R) {
      Grid->SetCells(0, R, std::to_string(R - 1));
      Grid->SetCells(1, R, "page" + std::to_string(R - 1));
      Grid->SetCells(2, R, "script" + std::to_string(R - 1) + ".pas");
      // Column 3 holds the flag for odd rows, so rows 1 and 3 are set and row 2 is not.
      Grid->SetCells(3, R, kvx::TStringGrid::FlagText(R % 2 == 1));
      Grid->SetCells(4, R, kvx::TStringGrid::FlagText(false));
    }
    // The handler is hooked only after the grid is filled, so the setup reports nothing.
    Grid->OnSelection = [this](int Col, int Row) { Selections.push_back({Col, Row}); };
    Window.show_all();
    test::PumpFor(50);
  }

  // Opens the editor of a cell as the user's click would and waits for it.
  kvx::TCellEditor *Edit(int Col, int Row) {
    Grid->EditCell(Col, Row);
    // The wait is capped at 2000 ms, and the caller gets nullptr if no editor appeared.
    test::PumpUntil([&] { return Grid->Editor() != nullptr; }, 2000);
    return Grid->Editor();
  }

  Gtk::Window Window;
  Gtk::ScrolledWindow Scroller;
  Gtk::TreeView View;
  std::unique_ptr<kvx::TStringGrid> Grid;
  std::vector<std::pair<int, int>> Selections;
};

TEST_F(StringGrid, TitlesHeadersHiddenColumnsAndCuttingBack) {
  EXPECT_EQ(Grid->ColCount(), 5);
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->Cells(1, 0), "Name");
  EXPECT_EQ(View.get_column(1)->get_title(), "Name");
  // Hidden columns are not shown but are filled and read like the others.
  EXPECT_FALSE(View.get_column(3)->get_visible());
  EXPECT_FALSE(View.get_column(4)->get_visible());
  EXPECT_TRUE(View.get_column(2)->get_visible());
  EXPECT_EQ(Grid->ColWidth(3), 0);
  EXPECT_EQ(Grid->Cells(3, 1), "1");
  EXPECT_EQ(Grid->Cells(3, 2), "0");
  // Three model rows back four grid rows, since the titles live in the column headers.
  EXPECT_EQ(View.get_model()->children().size(), 3u);

  Grid->SetRowCount(1);
  EXPECT_EQ(Grid->RowCount(), 1);
  // With only the title row left, Row falls to 0 and reading past it throws out_of_range.
  EXPECT_EQ(Grid->Row(), 0);
  EXPECT_EQ(Grid->Cells(0, 0), "Page");
  EXPECT_EQ(View.get_model()->children().size(), 0u);
  EXPECT_THROW(Grid->Cells(0, 1), std::out_of_range);

  // Widening keeps what the columns held.
  Grid->SetRowCount(2);
  Grid->SetCells(4, 1, "1");
  // Adding a column keeps the cells and hidden state of the others, and the new column starts
  // empty.
  Grid->SetColCount(6);
  EXPECT_EQ(Grid->Cells(4, 1), "1");
  EXPECT_EQ(Grid->Cells(1, 0), "Name");
  EXPECT_FALSE(View.get_column(4)->get_visible());
  EXPECT_EQ(Grid->Cells(5, 1), "");
}

// SelectRow keeps the row within 1 to RowCount-1, so 9 lands on row 3 and 0 on row 1; it reports
// only when Notify is set and the row changes.
TEST_F(StringGrid, SelectionFromCodeIsReportedLikeAClickUnlessSilent) {
  // Gaining rows selects the first one without an event.
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_TRUE(Selections.empty());

  struct Case {
    const char *What;
    int Select;
    bool Notify;
    int Expected;
    bool Raised;
  } Cases[] = {
      {"another row", 3, true, 3, true},
      {"the same row", 3, true, 3, false},
      {"silently", 2, false, 2, false},
      {"beyond the last row", 9, true, 3, true},
      {"the title row", 0, true, 1, true},
  };
  for (auto &C : Cases) {
    SCOPED_TRACE(C.What);
    Selections.clear();
    Grid->SelectRow(C.Select, C.Notify);
    EXPECT_EQ(Grid->Row(), C.Expected);
    auto Selected = View.get_selection()->get_selected();
    ASSERT_TRUE(Selected);
    // The view's selected model path plus one must equal the grid row.
    EXPECT_EQ(View.get_model()->get_path(Selected)[0] + 1, C.Expected);
    ASSERT_EQ(Selections.size(), C.Raised ? 1u : 0u);
    if (C.Raised) {
      EXPECT_EQ(Selections[0].second, C.Expected);
    }
  }

  // Losing the selected row moves to the new last row, silently.
  Grid->SetRow(3);
  Selections.clear();
  // Cutting to three rows drops the selected row 3, so the selection moves to row 2 without a
  // report.
  Grid->SetRowCount(3);
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_TRUE(Selections.empty());
}

// Clicks report a selection even on the row already selected, and the double click adds two clicks
// and one double click, giving four clicks in all.
TEST_F(StringGrid, UserClicksSelectAndReport) {
  int Clicks = 0, DoubleClicks = 0;
  Grid->OnClick = [&] { ++Clicks; };
  Grid->OnDblClick = [&] { ++DoubleClicks; };
  test::ClickTreeRow(View, 2, 1); // model row 2 is grid row 3
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->Col(), 1);
  ASSERT_EQ(Selections.size(), 1u);
  EXPECT_EQ(Selections[0], std::make_pair(1, 3));
  EXPECT_EQ(Clicks, 1);
  // A click on the selected row reports it again.
  Selections.clear();
  test::ClickTreeRow(View, 2, 0);
  EXPECT_EQ(Selections.size(), 1u);
  test::ClickTreeRow(View, 0, 0, true);
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(DoubleClicks, 1);
  EXPECT_EQ(Clicks, 4);
}

// Every editor kind opens on cell (2,2) and keeps one event order: OnSelectEditor picks the kind,
// OnGetEditText sees the text at the start, and OnEditingDone sees the cell already holding the
// new text.
TEST_F(StringGrid, EachEditorKindStartsAndFinishes) {
  struct Case {
    const char *What;
    TCellEditorKind Kind;
    std::function<void(kvx::TCellEditor &)> Act;
    std::string Expected;
  } Cases[] = {
      {"plain text", TCellEditorKind::Text,
       [](kvx::TCellEditor &E) {
         E.Entry().set_text("renamed");
         E.Entry().activate();
       },
       "renamed"},
      {"pick list", TCellEditorKind::PickList, [](kvx::TCellEditor &E) { E.PickItem(2); },
       "ggConical"},
      {"ellipsis, typed", TCellEditorKind::Ellipsis,
       [](kvx::TCellEditor &E) {
         E.Entry().set_text("typed.pas");
         E.Commit();
       },
       "typed.pas"},
  };
  for (auto &C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<std::string> Events;
    std::string TextAtStart;
    Grid->OnSelectEditor = [&](int Col, int Row, kvx::TCellEditorChoice &Choice) {
      Events.push_back("select " + std::to_string(Col) + "," + std::to_string(Row));
      // SetPickList fills the items and sets Kind to PickList in one call.
      if (C.Kind == TCellEditorKind::PickList)
        Choice.SetPickList("ggNone, ggRadial, ggConical");
      else
        Choice.Kind = C.Kind;
    };
    Grid->OnGetEditText = [&](int, int, std::string &Text) {
      Events.push_back("get");
      TextAtStart = Text;
    };
    Grid->OnEditingDone = [&](int Col, int Row) {
      Events.push_back("done " + Grid->Cells(Col, Row));
    };
    Grid->SetCells(2, 2, "before");
    auto *Editor = Edit(2, 2);
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->Kind(), C.Kind);
    // Only the ellipsis editor puts its button into the widget tree.
    EXPECT_EQ(Editor->EllipsisButton().get_parent() != nullptr,
              C.Kind == TCellEditorKind::Ellipsis);
    if (C.Kind == TCellEditorKind::PickList) {
      auto Model = Editor->PickListBox().get_model();
      EXPECT_EQ(Model->children().size(), 3u);
    }
    C.Act(*Editor);
    // The editor is let go after the action returns, so the test waits until the grid holds none.
    test::PumpUntil([&] { return Grid->Editor() == nullptr; }, 2000);
    EXPECT_EQ(Grid->Editor(), nullptr);
    EXPECT_EQ(TextAtStart, "before");
    EXPECT_EQ(Grid->Cells(2, 2), C.Expected);
    std::vector<std::string> Want = {"select 2,2", "get", "done " + C.Expected};
    EXPECT_EQ(Events, Want);
    EXPECT_EQ(Grid->Row(), 2);
  }
}

// Clicking the ellipsis closes the editor before OnEditButtonClick runs, so the handler sees none;
// with nothing typed, OnEditingDone runs only from the handler's own EditingDone.
TEST_F(StringGrid, EllipsisClosesTheEditorThenReportsTheButton) {
  Grid->OnSelectEditor = [](int, int, kvx::TCellEditorChoice &Choice) {
    Choice.Kind = TCellEditorKind::Ellipsis;
  };
  int Done = 0;
  Grid->OnEditingDone = [&](int, int) { ++Done; };
  int Pressed = 0;
  bool EditorOpenWhenPressed = true;
  Grid->OnEditButtonClick = [&](int Col, int Row) {
    ++Pressed;
    EditorOpenWhenPressed = Grid->Editor() != nullptr;
    // What a window does after its dialog: write the cell, end the edit.
    Grid->SetCells(Col, Row, "chosen");
    Grid->EditingDone();
  };
  auto *Editor = Edit(2, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->EllipsisButton().clicked();
  // The button is reported from the main loop, not from inside clicked().
  ASSERT_TRUE(test::PumpUntil([&] { return Pressed == 1; }));
  EXPECT_FALSE(EditorOpenWhenPressed);
  EXPECT_EQ(Done, 1); // only the window's own editing-done step
  EXPECT_EQ(Grid->Cells(2, 1), "chosen");
}

// Text typed before the ellipsis ends the edit like Return, so the window
// sends or refuses it; the button is reported after that.
TEST_F(StringGrid, TextTypedBeforeTheEllipsisEndsTheEditFirst) {
  Grid->OnSelectEditor = [](int, int, kvx::TCellEditorChoice &Choice) {
    Choice.Kind = TCellEditorKind::Ellipsis;
  };
  std::vector<std::string> Events;
  Grid->OnEditingDone = [&](int Col, int Row) { Events.push_back("done " + Grid->Cells(Col, Row)); };
  Grid->OnEditButtonClick = [&](int Col, int Row) {
    Events.push_back("button " + Grid->Cells(Col, Row));
  };
  auto *Editor = Edit(2, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("typed.pas");
  Editor->EllipsisButton().clicked();
  // Both events arrive from the loop; the done event already sees the typed text in the cell.
  ASSERT_TRUE(test::PumpUntil([&] { return Events.size() == 2; }));
  EXPECT_EQ(Events, (std::vector<std::string>{"done typed.pas", "button typed.pas"}));
  EXPECT_EQ(Grid->Editor(), nullptr);
}

// A box shown from the end of an edit runs its own loop, in which the grid's
// idle work runs too; the editor that ended must outlive it, also when GTK
// ends the edit itself (a click on another row) and calls into the editor
// after the handler. Each way an edit ends is answered through the real box
// (a refusal, or the error box of a cell that is no number), then the rows
// are clicked and the cell is edited again.
TEST_F(StringGrid, ABoxFromTheEndOfAnEditLeavesTheGridWorking) {
  // Exceptions thrown from handlers go to the application's error box, which is how StrToInt's
  // failure shows up here as a box.
  kvx::InstallApplicationExceptionHandler();
  // Type gives a step that only sets the entry's text; the next step of the case ends the edit.
  auto Type = [](const char *Text) {
    return [Text](kvx::TCellEditor &E) { E.Entry().set_text(Text); };
  };
  // Model row 0 is grid row 1, a row other than the one being edited.
  auto ClickRow1 = [this](kvx::TCellEditor &) { test::ClickTreeRow(View, 0, 1); };
  struct Case {
    const char *What;
    TCellEditorKind Kind;
    bool Throws;
    std::vector<std::function<void(kvx::TCellEditor &)>> End;
  } Cases[] = {
      {"Return", TCellEditorKind::Text, false,
       {Type("refused"), [](kvx::TCellEditor &E) { E.Entry().activate(); }}},
      {"focus leaves", TCellEditorKind::Text, false,
       {Type("refused"),
        [](kvx::TCellEditor &E) {
          GdkEvent *Out = gdk_event_new(GDK_FOCUS_CHANGE);
          Out->focus_change.window = GDK_WINDOW(g_object_ref(E.Entry().get_window()->gobj()));
          Out->focus_change.in = FALSE;
          gtk_widget_event(GTK_WIDGET(E.Entry().gobj()), Out);
          gdk_event_free(Out);
        }}},
      {"pick list", TCellEditorKind::PickList, false,
       {[](kvx::TCellEditor &E) { E.PickItem(1); }}},
      {"typed, then ellipsis", TCellEditorKind::Ellipsis, false,
       {Type("refused"), [](kvx::TCellEditor &E) { E.EllipsisButton().clicked(); }}},
      {"click on another row", TCellEditorKind::Text, false, {Type("refused"), ClickRow1}},
      {"click on another row from the ellipsis editor", TCellEditorKind::Ellipsis, false,
       {Type("refused"), ClickRow1}},
      {"click on another row, no number", TCellEditorKind::Text, true,
       {Type("abc"), ClickRow1}},
      {"Return, no number", TCellEditorKind::Text, true,
       {Type("abc"), [](kvx::TCellEditor &E) { E.Entry().activate(); }}},
  };
  // Boxes records every box shown, in order, and answers it so its loop ends.
  test::DialogAnswers Boxes;
  for (auto &C : Cases) {
    SCOPED_TRACE(C.What);
    Boxes.Seen.clear();
    Grid->OnSelectEditor = [&](int, int, kvx::TCellEditorChoice &Choice) {
      if (C.Kind == TCellEditorKind::PickList)
        Choice.SetPickList("a,b,c");
      else
        Choice.Kind = C.Kind;
    };
    std::string Saved;
    Grid->OnGetEditText = [&](int, int, std::string &Text) { Saved = Text; };
    // Unchanged text and "kept" pass; anything else either throws from StrToInt or shows the
    // refusal, then the saved text is put back, so each case should show exactly one box.
    Grid->OnEditingDone = [&](int Col, int Row) {
      std::string Text = Grid->Cells(Col, Row);
      if (Text == Saved || Text == "kept")
        return;
      if (C.Throws)
        kvx::StrToInt(Text);
      kvx::ShowMessage("refused");
      Grid->SetCells(Col, Row, Saved);
    };
    Grid->OnEditButtonClick = nullptr;
    Grid->SetCells(1, 2, "page1");
    auto *Editor = Edit(1, 2);
    ASSERT_NE(Editor, nullptr);
    for (auto &Step : C.End)
      Step(*Editor);
    test::PumpFor(50);
    // A single box shows the end of the edit was answered once, even where GTK ends the edit
    // itself as well.
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0].Text, C.Throws ? "\"abc\" is an invalid integer" : "refused");
    EXPECT_EQ(Grid->Cells(1, 2), "page1");
    EXPECT_EQ(Grid->Editor(), nullptr);

    // Clicks on the rows open and end editors as GTK sees fit; unchanged
    // text asks nothing.
    for (int Row : {1, 1, 0, 2, 2, 0})
      test::ClickTreeRow(View, Row, 1);
    test::PumpFor(20);
    // An editor still open is cancelled so the next step starts without one.
    if (Grid->Editor())
      Grid->Editor()->Cancel();
    test::PumpFor(20);
    EXPECT_EQ(Boxes.Seen.size(), 1u);

    // Without OnSelectEditor the default editor opens.
    Grid->OnSelectEditor = nullptr;
    Editor = Edit(1, 2);
    ASSERT_NE(Editor, nullptr);
    Editor->Entry().set_text("kept");
    // Clicking another row ends the edit and keeps the typed text, since the done handler lets
    // "kept" pass.
    test::ClickTreeRow(View, 0, 1);
    test::PumpFor(20);
    EXPECT_EQ(Grid->Cells(1, 2), "kept");
    EXPECT_EQ(Grid->Editor(), nullptr);
    EXPECT_EQ(Boxes.Seen.size(), 1u);
  }
}

// Closing the grid with an editor open cancels the edit; nothing runs on the
// grid afterwards.
TEST_F(StringGrid, DestroyedWithAnEditorOpen) {
  int Done = 0;
  Grid->OnEditingDone = [&](int, int) { ++Done; };
  auto *Editor = Edit(1, 2);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("dropped");
  // The grid is destroyed with the editor still open; pumping afterwards must not reach
  // OnEditingDone.
  Grid.reset();
  test::PumpFor(50);
  EXPECT_EQ(Done, 0);
}

// When OnEditingDone writes the saved text back the cell shows the old text; Cancel ends the edit
// without calling OnEditingDone and leaves the cell as it was.
TEST_F(StringGrid, RefusedEditPutsTheOldTextBackAndCancelKeepsIt) {
  std::string Saved;
  Grid->OnGetEditText = [&](int, int, std::string &Text) { Saved = Text; };
  Grid->OnEditingDone = [&](int Col, int Row) { Grid->SetCells(Col, Row, Saved); };
  auto *Editor = Edit(1, 3);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("refused");
  Editor->Commit();
  EXPECT_EQ(Grid->Cells(1, 3), "page2");

  int Done = 0;
  Grid->OnEditingDone = [&](int, int) { ++Done; };
  Editor = Edit(1, 3);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("dropped");
  Editor->Cancel();
  EXPECT_EQ(Grid->Cells(1, 3), "page2");
  EXPECT_EQ(Done, 0);
}

TEST_F(StringGrid, ReadOnlyColumnsOpenNoEditor) {
  int Chosen = 0;
  Grid->OnSelectEditor = [&](int, int, kvx::TCellEditorChoice &) { ++Chosen; };
  // Column 0 is read-only, so no editor opens and OnSelectEditor is never asked.
  Grid->EditCell(0, 2);
  test::PumpFor(50);
  EXPECT_EQ(Grid->Editor(), nullptr);
  EXPECT_EQ(Chosen, 0);
}

TEST_F(StringGrid, BadNumberInACellShowsTheErrorBoxAndSendsNothing) {
  kvx::InstallApplicationExceptionHandler();
  test::DialogAnswers Boxes;
  int Sent = 0;
  Grid->OnEditingDone = [&](int Col, int Row) {
    // StrToInt throws for "12x", so the increment is skipped and the installed handler shows one
    // error box.
    int Value = kvx::StrToInt(Grid->Cells(Col, Row));
    (void)Value;
    ++Sent;
  };
  auto *Editor = Edit(1, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("12x");
  Editor->Entry().activate();
  // The box is shown while activate() runs, before it returns.
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Kind, kvx::TDialogKind::Error);
  EXPECT_EQ(Boxes.Seen[0].Text, "\"12x\" is an invalid integer");
  EXPECT_EQ(Sent, 0);
  // What was sent nowhere is not shown either.
  EXPECT_EQ(Grid->Cells(1, 1), "page0");
  // The grid goes on working.
  Editor = Edit(1, 1);
  ASSERT_NE(Editor, nullptr);
  Editor->Entry().set_text("12");
  Editor->Entry().activate();
  EXPECT_EQ(Sent, 1);
}

TEST_F(StringGrid, RowObjectsAreOwnedAndReleasedWithTheirRows) {
  int Alive = 0;
  // SetObjects hands each object to its row; Objects<T> gives nullptr for a wrong type or the
  // title row.
  for (int R = 1; R < 4; ++R)
    Grid->SetObjects(R, std::make_unique<Counted>(Alive));
  auto *Second = Grid->Objects<Counted>(2);
  auto *Third = Grid->Objects<Counted>(3);
  EXPECT_EQ(Alive, 3);
  EXPECT_EQ(Grid->Objects<int>(1), nullptr);
  EXPECT_EQ(Grid->Objects<Counted>(0), nullptr);

  // Deleting row 2 frees its object and moves row 3 with its object and cells up to row 2.
  Grid->DeleteRow(2);
  EXPECT_EQ(Alive, 2);
  EXPECT_EQ(Grid->Objects<Counted>(2), Third);
  // Row 1 keeps its own object, not the deleted second one.
  EXPECT_NE(Grid->Objects<Counted>(1), Second);
  EXPECT_EQ(Grid->Cells(1, 2), "page2");

  // Cutting to the title row frees every object, and rows added again start without one.
  Grid->SetRowCount(1);
  EXPECT_EQ(Alive, 0);
  Grid->SetRowCount(3);
  EXPECT_EQ(Grid->Objects<Counted>(1), nullptr);
  Grid->SetObjects(1, std::make_unique<Counted>(Alive));
  // Destroying the grid frees the objects still held.
  Grid.reset();
  EXPECT_EQ(Alive, 0);
}

// Controller texts that GTK cannot hold as they are: shown, and kept byte for
// byte unless the user changes them, also when the grid's columns change.
TEST_F(StringGrid, CellsKeepTheirBytesUnlessEdited) {
  const struct {
    const char *Name;
    std::string Bytes, Shown;
  } Cases[] = {
      {"latin1", "Caf\xe9", "Caf\xc3\xa9"},
      {"nul", std::string("pump\0on", 7), "pump\xe2\x90\x80on"},
      {"nul_at_start", std::string("\0\0x", 3), "\xe2\x90\x80\xe2\x90\x80x"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Grid->SetCells(1, 1, C.Bytes);
    auto *Editor = Edit(1, 1);
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->Text(), C.Shown);
    // Committing without a change writes the original bytes back, not the shown text.
    Editor->Commit();
    EXPECT_EQ(Grid->Cells(1, 1), C.Bytes);
    Editor = Edit(1, 1);
    ASSERT_NE(Editor, nullptr);
    // An edited cell takes the shown text plus the change as its new bytes.
    Editor->Entry().set_text(C.Shown + "s");
    Editor->Commit();
    EXPECT_EQ(Grid->Cells(1, 1), C.Shown + "s");
  }
  // Rows are copied over whole when the grid gets another column.
  for (int Row = 1; Row <= 3; ++Row)
    Grid->SetCells(2, Row, Cases[Row - 1].Bytes);
  Grid->SetColCount(Grid->ColCount() + 1);
  for (int Row = 1; Row <= 3; ++Row)
    EXPECT_EQ(Grid->Cells(2, Row), Cases[Row - 1].Bytes) << Cases[Row - 1].Name;
}

// SetPickList splits the text at commas and drops the space after each comma; a single word gives
// one item.
TEST(CellEditorChoice, PickListFromCommaText) {
  struct Case {
    const char *Text;
    std::vector<std::string> Items;
  } Cases[] = {
      {"ggNone, ggRadial, ggConical", {"ggNone", "ggRadial", "ggConical"}},
      {"LEFT,RIGHT,CENTRE", {"LEFT", "RIGHT", "CENTRE"}},
      {"word,double,string", {"word", "double", "string"}},
      {"one", {"one"}},
  };
  for (auto &C : Cases) {
    kvx::TCellEditorChoice Choice;
    Choice.SetPickList(C.Text);
    EXPECT_EQ(Choice.Kind, TCellEditorKind::PickList);
    EXPECT_EQ(Choice.PickList, C.Items) << C.Text;
  }
}

} // namespace

namespace {

// A picture of a grid with an ellipsis editor open, when KVX_SCREENSHOT_DIR
// names a folder (tools/screenshot.sh).
TEST_F(StringGrid, Screenshot) {
  // Skips unless a screenshot folder is set; otherwise moves the window to the corner and saves a
  // picture with an ellipsis editor open on cell (2,2).
  std::string Dir = test::ScreenshotDir();
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  Window.move(0, 0);
  Grid->OnSelectEditor = [](int, int, kvx::TCellEditorChoice &Choice) {
    Choice.Kind = TCellEditorKind::Ellipsis;
  };
  ASSERT_NE(Edit(2, 2), nullptr);
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/string-grid.png"));
}

} // namespace
