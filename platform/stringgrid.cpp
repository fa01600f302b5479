#include "stringgrid.h"

#include <algorithm>
#include <stdexcept>

#include "textcodec.h"

namespace kvx {

namespace {

std::string Trim(const std::string &S) {
  auto B = S.find_first_not_of(' ');
  if (B == std::string::npos)
    return "";
  return S.substr(B, S.find_last_not_of(' ') - B + 1);
}

} // namespace

void TCellEditorChoice::SetPickList(const std::string &CommaText) {
  Kind = TCellEditorKind::PickList;
  PickList.clear();
  std::string::size_type Start = 0;
  while (true) {
    auto Comma = CommaText.find(',', Start);
    PickList.push_back(Trim(CommaText.substr(Start, Comma - Start)));
    if (Comma == std::string::npos)
      break;
    Start = Comma + 1;
  }
}

// ---------------------------------------------------------------- TCellEditor

TCellEditor::TCellEditor(TCellEditorKind Kind, const std::vector<std::string> &PickList,
                         const std::string &Text)
    : Glib::ObjectBase("KvxCellEditor"), FKind(Kind), FOriginal(Text), FButton("...") {
  if (Kind == TCellEditorKind::PickList) {
    FFilling = true;
    int Active = -1;
    for (size_t I = 0; I < PickList.size(); ++I) {
      FCombo.append(DisplayText(PickList[I]));
      if (DisplayText(PickList[I]) == Text)
        Active = static_cast<int>(I);
    }
    FCombo.set_active(Active);
    FFilling = false;
    FCombo.signal_changed().connect(sigc::mem_fun(*this, &TCellEditor::OnComboChanged));
    FCombo.signal_key_press_event().connect(sigc::mem_fun(*this, &TCellEditor::OnKeyPress), false);
    pack_start(FCombo, true, true);
  } else {
    FEntry.set_has_frame(false);
    FEntry.set_text(Text);
    FEntry.signal_activate().connect([this] { Finish(false); });
    FEntry.signal_focus_out_event().connect(sigc::mem_fun(*this, &TCellEditor::OnEntryFocusOut),
                                            false);
    FEntry.signal_key_press_event().connect(sigc::mem_fun(*this, &TCellEditor::OnKeyPress), false);
    pack_start(FEntry, true, true);
    if (Kind == TCellEditorKind::Ellipsis) {
      // Clicking the button must not take the focus from the entry, or the
      // entry's focus-out would end the edit first.
      FButton.set_can_focus(false);
      FButton.set_focus_on_click(false);
      FButton.signal_clicked().connect([this] {
        if (OnEllipsis)
          OnEllipsis();
      });
      pack_start(FButton, false, false);
    }
  }
  show_all_children();
}

std::string TCellEditor::Text() const {
  if (FKind == TCellEditorKind::PickList) {
    auto *Combo = const_cast<Gtk::ComboBoxText *>(&FCombo);
    return Combo->get_active_row_number() >= 0 ? std::string(Combo->get_active_text())
                                               : FOriginal;
  }
  return FEntry.get_text();
}

void TCellEditor::SetText(const std::string &Text) {
  if (FKind != TCellEditorKind::PickList) {
    FEntry.set_text(Text);
    return;
  }
  FFilling = true;
  FCombo.set_active_text(Text);
  FFilling = false;
}

void TCellEditor::Commit() { Finish(false); }
void TCellEditor::Cancel() { Finish(true); }
void TCellEditor::PickItem(int Index) { FCombo.set_active(Index); }

void TCellEditor::start_editing_vfunc(GdkEvent *) {
  if (FKind == TCellEditorKind::PickList)
    FCombo.grab_focus();
  else
    FEntry.grab_focus();
}

void TCellEditor::Finish(bool Cancel) {
  if (FFinished)
    return;
  FFinished = true;
  FCancelled = Cancel;
  // The end-of-edit handler may run a nested loop (a box, a chooser), in
  // which the grid's release idle runs: it keeps this editor until here.
  FFinishing = true;
  editing_done();
  remove_widget();
  FFinishing = false;
  if (OnFinished)
    OnFinished();
}

bool TCellEditor::OnEntryFocusOut(GdkEventFocus *) {
  Finish(false);
  return false;
}

bool TCellEditor::OnKeyPress(GdkEventKey *Event) {
  if (Event->keyval == GDK_KEY_Escape) {
    Finish(true);
    return true;
  }
  return false;
}

void TCellEditor::OnComboChanged() {
  if (!FFilling)
    Finish(false);
}

// ---------------------------------------------------------------- TStringGrid

class TStringGrid::TRenderer : public Gtk::CellRendererText {
public:
  TRenderer(TStringGrid &Grid, int Col) : FGrid(Grid), FCol(Col) {}

protected:
  Gtk::CellEditable *start_editing_vfunc(GdkEvent *, Gtk::Widget &, const Glib::ustring &Path,
                                         const Gdk::Rectangle &, const Gdk::Rectangle &,
                                         Gtk::CellRendererState) override {
    return FGrid.StartEdit(FCol, Path);
  }

private:
  TStringGrid &FGrid;
  int FCol;
};

TStringGrid::TStringGrid(Gtk::TreeView &View) : FView(View) {
  FView.set_headers_visible(true);
  FView.set_enable_search(false);
  FView.set_rules_hint(true);
  FView.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  FView.get_selection()->signal_changed().connect(
      sigc::mem_fun(*this, &TStringGrid::OnViewSelectionChanged));
  FView.signal_button_press_event().connect(sigc::mem_fun(*this, &TStringGrid::OnButtonPress),
                                            false);
  FView.signal_button_release_event().connect(sigc::mem_fun(*this, &TStringGrid::OnButtonRelease),
                                              false);
  RebuildModel(1);
}

TStringGrid::~TStringGrid() {
  // The editor's end schedules the release: cancel it before the idles go.
  if (FEditor)
    FEditor->Cancel();
  FEllipsisIdle.disconnect();
  FReleaseIdle.disconnect();
  FView.remove_all_columns();
  FView.unset_model();
}

void TStringGrid::SetTitles(const std::vector<std::string> &Titles) {
  SetColCount(static_cast<int>(Titles.size()));
  for (size_t C = 0; C < Titles.size(); ++C)
    SetCells(static_cast<int>(C), 0, Titles[C]);
}

void TStringGrid::SetColCount(int Count) {
  if (Count < 1)
    Count = 1;
  if (Count != ColCount())
    RebuildModel(Count);
}

void TStringGrid::RebuildModel(int Cols) {
  if (FEditor)
    FEditor->Cancel();
  auto Record = std::make_unique<Gtk::TreeModelColumnRecord>();
  std::vector<std::unique_ptr<Gtk::TreeModelColumn<TCellBytes>>> ModelColumns;
  for (int C = 0; C < Cols; ++C) {
    ModelColumns.push_back(std::make_unique<Gtk::TreeModelColumn<TCellBytes>>());
    Record->add(*ModelColumns.back());
  }
  auto Store = Gtk::ListStore::create(*Record);
  int Keep = std::min(Cols, ColCount());
  if (FStore) {
    for (auto &Old : FStore->children()) {
      auto New = *Store->append();
      for (int C = 0; C < Keep; ++C)
        New.set_value(*ModelColumns[C], Old.get_value(*FModelColumns[C]));
    }
  }
  ++FSilent;
  FView.remove_all_columns();
  FView.set_model(Store);
  FStore = Store;
  FRecord = std::move(Record);
  FModelColumns = std::move(ModelColumns);
  FColumns.clear();
  FTitles.resize(Cols);
  FWidths.resize(Cols, -1);
  FReadOnly.resize(Cols, false);
  for (int C = 0; C < Cols; ++C) {
    auto *Renderer = Gtk::manage(new TRenderer(*this, C));
    auto *Column = Gtk::manage(new Gtk::TreeViewColumn(DisplayText(FTitles[C])));
    Column->pack_start(*Renderer, true);
    Column->set_cell_data_func(*Renderer,
                               [this, C](Gtk::CellRenderer *R, const Gtk::TreeModel::iterator &I) {
                                 CellData(R, I, C);
                               });
    Column->set_resizable(true);
    FView.append_column(*Column);
    FColumns.push_back(Column);
    SetColWidth(C, FWidths[C]);
  }
  --FSilent;
  if (FCol >= Cols)
    FCol = Cols - 1;
  ApplySelection();
}

void TStringGrid::CellData(Gtk::CellRenderer *Renderer, const Gtk::TreeModel::iterator &Iter,
                           int Col) {
  auto *Text = static_cast<Gtk::CellRendererText *>(Renderer);
  TCellBytes Cell = Iter->get_value(*FModelColumns[Col]);
  Text->property_text() = DisplayText(Cell.Bytes);
  Text->property_editable() = !FReadOnly[Col];
}

void TStringGrid::SetRowCount(int Count) {
  if (Count < 1)
    Count = 1;
  if (Count == FRowCount)
    return;
  if (FEditor)
    FEditor->Cancel();
  int Old = FRowCount;
  ++FSilent;
  if (Count > Old) {
    for (int R = Old; R < Count; ++R)
      FStore->append();
  } else {
    for (int R = Old - 1; R >= Count; --R)
      FStore->erase(RowIter(R));
  }
  FRowCount = Count;
  FObjects.resize(Count - 1);
  --FSilent;
  // A grid that gains its first data row selects it, one that loses the
  // selected row selects its new last row; neither is a user's selection.
  if (Old == 1)
    FRow = 1;
  else if (FRow >= Count)
    FRow = Count - 1;
  ApplySelection();
}

void TStringGrid::DeleteRow(int Row) {
  if (Row < 1 || Row >= FRowCount)
    throw std::out_of_range("grid row " + std::to_string(Row) + " out of range");
  if (FEditor)
    FEditor->Cancel();
  ++FSilent;
  FStore->erase(RowIter(Row));
  FObjects.erase(FObjects.begin() + (Row - 1));
  --FRowCount;
  --FSilent;
  if (FRow >= FRowCount)
    FRow = FRowCount - 1;
  ApplySelection();
}

Gtk::TreeModel::iterator TStringGrid::RowIter(int Row) const {
  Gtk::TreeModel::Path Path;
  Path.push_back(Row - 1);
  return FStore->get_iter(Path);
}

std::string TStringGrid::Cells(int Col, int Row) const {
  if (Col < 0 || Col >= ColCount() || Row < 0 || Row >= FRowCount)
    throw std::out_of_range("grid cell " + std::to_string(Col) + "," + std::to_string(Row) +
                            " out of range");
  if (Row == 0)
    return FTitles[Col];
  TCellBytes Cell = RowIter(Row)->get_value(*FModelColumns[Col]);
  return Cell.Bytes;
}

void TStringGrid::SetCells(int Col, int Row, const std::string &Text) {
  if (Col < 0 || Col >= ColCount() || Row < 0 || Row >= FRowCount)
    throw std::out_of_range("grid cell " + std::to_string(Col) + "," + std::to_string(Row) +
                            " out of range");
  if (Row == 0) {
    FTitles[Col] = Text;
    FColumns[Col]->set_title(DisplayText(Text));
    return;
  }
  RowIter(Row)->set_value(*FModelColumns[Col], TCellBytes{Text});
}

void TStringGrid::SetColWidth(int Col, int Width) {
  FWidths.at(Col) = Width;
  Gtk::TreeViewColumn *Column = FColumns[Col];
  Column->set_visible(Width != 0);
  if (Width > 0) {
    Column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    Column->set_fixed_width(Width);
  } else {
    Column->set_sizing(Gtk::TREE_VIEW_COLUMN_GROW_ONLY);
  }
}

int TStringGrid::ColWidth(int Col) const { return FWidths.at(Col); }

void TStringGrid::SetReadOnly(int Col, bool ReadOnly) {
  FReadOnly.at(Col) = ReadOnly;
  FView.queue_draw();
}

void TStringGrid::SelectRow(int Row, bool Notify) {
  if (FRowCount <= 1) {
    FRow = 0;
    ApplySelection();
    return;
  }
  if (Row < 1)
    Row = 1;
  if (Row >= FRowCount)
    Row = FRowCount - 1;
  bool Changed = Row != FRow;
  FRow = Row;
  ApplySelection();
  if (Changed && Notify && OnSelection)
    OnSelection(FCol, FRow);
}

void TStringGrid::SetCol(int Col) {
  if (Col >= 0 && Col < ColCount())
    FCol = Col;
}

void TStringGrid::ApplySelection() {
  ++FSilent;
  if (FRow > 0) {
    Gtk::TreeModel::Path Path;
    Path.push_back(FRow - 1);
    // The cursor moves too, so that a click on this row edits like on a
    // row the user picked.
    if (!FEditor)
      FView.set_cursor(Path);
    FView.get_selection()->select(Path);
  } else {
    FView.get_selection()->unselect_all();
  }
  --FSilent;
}

void TStringGrid::OnViewSelectionChanged() {
  if (FSilent)
    return;
  auto Iter = FView.get_selection()->get_selected();
  if (!Iter) {
    // The grid always has a selected row while it has data rows.
    ApplySelection();
    return;
  }
  int NewRow = FStore->get_path(Iter)[0] + 1;
  if (NewRow == FRow)
    return;
  FRow = NewRow;
  if (OnSelection)
    OnSelection(FCol, FRow);
}

bool TStringGrid::OnButtonPress(GdkEventButton *Event) {
  if (Event->button != 1)
    return false;
  Gtk::TreeModel::Path Path;
  Gtk::TreeViewColumn *Column = nullptr;
  int CellX, CellY;
  if (!FView.get_path_at_pos(static_cast<int>(Event->x), static_cast<int>(Event->y), Path, Column,
                             CellX, CellY))
    return false;
  for (int C = 0; C < ColCount(); ++C)
    if (FColumns[C] == Column)
      FCol = C;
  if (Event->type == GDK_2BUTTON_PRESS) {
    if (OnDblClick)
      OnDblClick();
  } else if (Event->type == GDK_BUTTON_PRESS && Path[0] + 1 == FRow) {
    // A click on the selected row selects it again (a new row is reported by
    // the selection change the view makes next).
    if (OnSelection)
      OnSelection(FCol, FRow);
  }
  return false;
}

bool TStringGrid::OnButtonRelease(GdkEventButton *Event) {
  if (Event->button == 1 && OnClick)
    OnClick();
  return false;
}

void TStringGrid::EditCell(int Col, int Row) {
  SelectRow(Row, true);
  SetCol(Col);
  if (FRow != Row || Col != FCol || !FColumns[Col]->get_visible())
    return;
  Gtk::TreeModel::Path Path;
  Path.push_back(Row - 1);
  ++FSilent;
  FView.set_cursor(Path, *FColumns[Col], true);
  --FSilent;
}

Gtk::CellEditable *TStringGrid::StartEdit(int Col, const Glib::ustring &PathText) {
  Gtk::TreeModel::Path Path(PathText);
  int Row = Path[0] + 1;
  FCol = Col;
  TCellEditorChoice Choice;
  if (OnSelectEditor)
    OnSelectEditor(Col, Row, Choice);
  std::string Text = Cells(Col, Row);
  if (OnGetEditText)
    OnGetEditText(Col, Row, Text);
  // Not managed: the view destroys a managed editor as it removes it, while
  // the signal that ended the edit may still run in it. The grid frees it
  // from the main loop once nothing uses it any more.
  FEditors.push_back(
      std::make_unique<TCellEditor>(Choice.Kind, Choice.PickList, DisplayText(Text)));
  TCellEditor *Editor = FEditors.back().get();
  Editor->signal_editing_done().connect(
      [this, Col, Row, Editor] { FinishEdit(Col, Row, Editor); });
  // The view also ends an edit itself (a click on another row, a row that
  // goes): it lets go of the editor in its own remove-widget handler, which
  // runs before this one.
  Editor->signal_remove_widget().connect([this, Editor] { EditorRemoved(Editor); }, true);
  Editor->OnEllipsis = [this, Col, Row, Editor] { EllipsisPressed(Col, Row, Editor); };
  Editor->OnFinished = [this] { ScheduleRelease(); };
  Editor->show();
  FEditor = Editor;
  return Editor;
}

void TStringGrid::FinishEdit(int Col, int Row, TCellEditor *Editor) {
  if (FEditor != Editor)
    return; // its end was signalled before
  FEditor = nullptr;
  if (Editor->Cancelled() || Row >= FRowCount || Col >= ColCount())
    return;
  std::string Before = Cells(Col, Row);
  SetCells(Col, Row, BytesFromDisplay(Editor->Text(), Before));
  if (!OnEditingDone)
    return;
  try {
    OnEditingDone(Col, Row);
  } catch (...) {
    // A cell the window could not read (no number) was sent nowhere: it
    // shows its text from before the edit again, then the error is told.
    if (Row < FRowCount && Col < ColCount())
      SetCells(Col, Row, Before);
    throw;
  }
}

void TStringGrid::EllipsisPressed(int Col, int Row, TCellEditor *Editor) {
  if (FEditor != Editor)
    return;
  // Text typed before the button ends the edit as Return does, so the window
  // sends or refuses it and the cell never shows a value it did not send.
  // The dialog then runs with no editor open, from the main loop.
  if (Editor->Changed())
    Editor->Commit();
  else
    Editor->Cancel();
  FEllipsisIdle.disconnect();
  FEllipsisIdle = Glib::signal_idle().connect([this, Col, Row] {
    if (OnEditButtonClick && Row < FRowCount)
      OnEditButtonClick(Col, Row);
    return false;
  });
}

void TStringGrid::EditorRemoved(TCellEditor *Editor) {
  // Removed without an end of edit: the view cancelled it.
  if (FEditor == Editor)
    FEditor = nullptr;
  ScheduleRelease();
}

void TStringGrid::ScheduleRelease() {
  if (FReleaseIdle.connected())
    return;
  FReleaseIdle = Glib::signal_idle().connect([this] {
    // An editor still in use is freed later: its release or removal asks again.
    FEditors.erase(std::remove_if(FEditors.begin(), FEditors.end(),
                                  [this](const std::unique_ptr<TCellEditor> &E) {
                                    return E.get() != FEditor && !E->InUse();
                                  }),
                   FEditors.end());
    return false;
  });
}

void TStringGrid::EditingDone() {
  if (OnEditingDone)
    OnEditingDone(FCol, FRow);
}

TStringGrid::TRowObject &TStringGrid::ObjectSlot(int Row) {
  if (Row < 1 || Row >= FRowCount)
    throw std::out_of_range("grid row " + std::to_string(Row) + " out of range");
  return FObjects[Row - 1];
}

} // namespace kvx
