// A string grid on a GtkTreeView from a window layout: row 0 holds the
// column titles (shown as headers), data row r is list item r-1, the whole
// row is selected, and each cell edit gets the editor the window chooses.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace kvx {

enum class TCellEditorKind { Text, PickList, Ellipsis };

// The window's answer to the editor-choice event; Text unless it says otherwise.
struct TCellEditorChoice {
  TCellEditorKind Kind = TCellEditorKind::Text;
  std::vector<std::string> PickList;
  // A pick list from comma-separated items; blanks around an item are dropped.
  void SetPickList(const std::string &CommaText);
};

class TStringGrid;

// The editor open on a cell: an entry, an entry with an ellipsis button, or a
// drop-down list. Tests drive it like a user would.
class TCellEditor : public Gtk::CellEditable, public Gtk::HBox {
public:
  TCellEditor(TCellEditorKind Kind, const std::vector<std::string> &PickList,
              const std::string &Text);

  TCellEditorKind Kind() const { return FKind; }
  std::string Text() const;
  void SetText(const std::string &Text);
  // Ends the edit keeping the text (as Return does) or dropping it (Escape).
  void Commit();
  void Cancel();
  // Chooses pick-list item Index, which ends the edit.
  void PickItem(int Index);
  Gtk::Entry &Entry() { return FEntry; }
  Gtk::Button &EllipsisButton() { return FButton; }
  Gtk::ComboBoxText &PickListBox() { return FCombo; }
  bool Cancelled() const { return FCancelled; }
  // True when the text differs from the one the editor opened with.
  bool Changed() const { return Text() != FOriginal; }

  // True while the editor must live on: its end is being signalled, or the
  // view still holds it (GTK ending an edit itself calls into it after the
  // end-of-edit handler, which may run a nested loop).
  bool InUse() const { return FFinishing || get_parent() != nullptr; }

  std::function<void()> OnEllipsis;
  // Runs once the end of the edit has been signalled.
  std::function<void()> OnFinished;

protected:
  void start_editing_vfunc(GdkEvent *Event) override;

private:
  void Finish(bool Cancel);
  bool OnEntryFocusOut(GdkEventFocus *);
  bool OnKeyPress(GdkEventKey *Event);
  void OnComboChanged();

  TCellEditorKind FKind;
  std::string FOriginal;
  Gtk::Entry FEntry;
  Gtk::Button FButton;
  Gtk::ComboBoxText FCombo;
  bool FFilling = false;
  bool FFinished = false;
  bool FCancelled = false;
  bool FFinishing = false;
};

class TStringGrid {
public:
  // Takes over View (its columns and model); View stays the layout's.
  explicit TStringGrid(Gtk::TreeView &View);
  ~TStringGrid();
  TStringGrid(const TStringGrid &) = delete;
  TStringGrid &operator=(const TStringGrid &) = delete;

  Gtk::TreeView &View() { return FView; }

  // Sets the column count and the titles in row 0.
  void SetTitles(const std::vector<std::string> &Titles);
  int ColCount() const { return static_cast<int>(FColumns.size()); }
  void SetColCount(int Count);
  // Counts the title row: 1 is an empty grid. Rows that go release their objects.
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Count);
  void DeleteRow(int Row);

  std::string Cells(int Col, int Row) const;
  void SetCells(int Col, int Row, const std::string &Text);

  // Width 0 hides a column; its cells are still filled and read. -1 sizes it
  // by its contents.
  void SetColWidth(int Col, int Width);
  int ColWidth(int Col) const;
  void SetReadOnly(int Col, bool ReadOnly);

  // The selected row, 0 while the grid has no data row. Setting it selects
  // that row (the last one when beyond it) and raises OnSelection like a
  // click when the row changes; SelectRow(Row, false) selects silently.
  int Row() const { return FRow; }
  void SetRow(int Row) { SelectRow(Row, true); }
  void SelectRow(int Row, bool Notify);
  int Col() const { return FCol; }
  void SetCol(int Col);

  // An object owned by the grid for a data row, released with its row.
  template <class T> void SetObjects(int Row, std::unique_ptr<T> Object) {
    TRowObject &Slot = ObjectSlot(Row);
    Slot.Type = typeid(T);
    Slot.Ptr = std::shared_ptr<void>(std::move(Object));
  }
  // The row's object, null when there is none or it is of another type.
  template <class T> T *Objects(int Row) const {
    if (Row < 1 || Row >= FRowCount)
      return nullptr;
    const TRowObject &Slot = FObjects[Row - 1];
    return Slot.Ptr && Slot.Type == typeid(T) ? static_cast<T *>(Slot.Ptr.get()) : nullptr;
  }

  // Opens the editor on a cell as a click does (selecting its row first).
  void EditCell(int Col, int Row);
  // The editor open now, or null.
  TCellEditor *Editor() { return FEditor; }
  // Raises OnEditingDone for the current cell, for a window that changed the
  // cell itself (after an ellipsis dialog).
  void EditingDone();

  static const char *FlagText(bool Flag) { return Flag ? "1" : "0"; }

  // Events; each is one handler the window sets (or clears to detach).
  std::function<void(int Col, int Row)> OnSelection;
  std::function<void(int Col, int Row, TCellEditorChoice &Editor)> OnSelectEditor;
  // The editor takes the cell text; the handler may remember or change it.
  std::function<void(int Col, int Row, std::string &Text)> OnGetEditText;
  // The edit ended and the cell holds the new text; the handler may put the
  // old text back. One that throws (a cell that is no number) gets the old
  // text put back by the grid before the error goes on.
  std::function<void(int Col, int Row)> OnEditingDone;
  // The ellipsis button was pressed; the editor is closed by then, text typed
  // into it having ended the edit (OnEditingDone) first.
  std::function<void(int Col, int Row)> OnEditButtonClick;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

private:
  class TRenderer;
  struct TRowObject {
    std::shared_ptr<void> Ptr;
    std::type_index Type = typeid(void);
  };

  TRowObject &ObjectSlot(int Row);
  void RebuildModel(int Cols);
  Gtk::TreeModel::iterator RowIter(int Row) const;
  void ApplySelection();
  void OnViewSelectionChanged();
  bool OnButtonPress(GdkEventButton *Event);
  bool OnButtonRelease(GdkEventButton *Event);
  Gtk::CellEditable *StartEdit(int Col, const Glib::ustring &Path);
  void FinishEdit(int Col, int Row, TCellEditor *Editor);
  void EditorRemoved(TCellEditor *Editor);
  void EllipsisPressed(int Col, int Row, TCellEditor *Editor);
  void ScheduleRelease();
  void CellData(Gtk::CellRenderer *Renderer, const Gtk::TreeModel::iterator &Iter, int Col);

  Gtk::TreeView &FView;
  std::unique_ptr<Gtk::TreeModelColumnRecord> FRecord;
  // A cell's bytes, held whole: GTK's own string columns end a text at its
  // first NUL byte.
  struct TCellBytes {
    std::string Bytes;
  };
  std::vector<std::unique_ptr<Gtk::TreeModelColumn<TCellBytes>>> FModelColumns;
  Glib::RefPtr<Gtk::ListStore> FStore;
  std::vector<Gtk::TreeViewColumn *> FColumns;
  std::vector<std::string> FTitles;
  std::vector<int> FWidths;
  std::vector<bool> FReadOnly;
  std::vector<TRowObject> FObjects;
  int FRowCount = 1;
  int FRow = 0;
  int FCol = 0;
  int FSilent = 0;
  TCellEditor *FEditor = nullptr;
  // Every editor not yet freed: the open one and those GTK may still use.
  std::vector<std::unique_ptr<TCellEditor>> FEditors;
  sigc::connection FEllipsisIdle, FReleaseIdle;
};

} // namespace kvx
