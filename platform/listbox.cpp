/*
 * Holds each item's bytes in a hidden column and their DisplayText form in the shown column of a
 * ListStore on the given TreeView, with at most one row selected. OnSelectionChange is raised only
 * when the selected index differs from FLastIndex. FSilent mutes GTK's selection signal during
 * edits made by code, and each edit then stores the new index in FLastIndex without raising
 * anything.
 */
#include "listbox.h"

#include <stdexcept>

#include "textcodec.h"

namespace kvx {

TListBox::TListBox(Gtk::TreeView &View) : FView(View), FStore(Gtk::ListStore::create(FCols)) {
  FView.set_model(FStore);
  FView.set_headers_visible(false);
  FView.set_enable_search(false);
  FView.append_column("", FCols.Shown);
  FView.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  // Changes made while FSilent is above zero are ignored, and so are repeated signals for an index
  // already seen.
  FView.get_selection()->signal_changed().connect([this] {
    if (FSilent)
      return;
    int Index = ItemIndex();
    if (Index == FLastIndex)
      return;
    FLastIndex = Index;
    if (OnSelectionChange)
      OnSelectionChange();
  });
  // A double click and Enter both activate the row.
  FView.signal_row_activated().connect([this](const Gtk::TreeModel::Path &, Gtk::TreeViewColumn *) {
    if (OnDblClick)
      OnDblClick();
  });
  // False connects the handler ahead of GTK's own, and returning false lets GTK still handle the
  // click. Only button 1 raises OnClick.
  FView.signal_button_release_event().connect(sigc::mem_fun(*this, &TListBox::OnButtonRelease),
                                              false);
}

Gtk::TreeModel::iterator TListBox::Iter(int Index) const {
  // The bounds are checked here, so Item, SetItem, Delete and Exchange throw out_of_range for a
  // bad index.
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("list index " + std::to_string(Index) + " out of range");
  Gtk::TreeModel::Path Path;
  Path.push_back(Index);
  return FStore->get_iter(Path);
}

int TListBox::Count() const { return static_cast<int>(FStore->children().size()); }

std::string TListBox::Item(int Index) const { return Iter(Index)->get_value(FCols.Bytes); }

std::vector<std::string> TListBox::Items() const {
  std::vector<std::string> All;
  for (auto &Row : FStore->children())
    All.push_back(Row.get_value(FCols.Bytes));
  return All;
}

void TListBox::SetItems(const std::vector<std::string> &Items) {
  Clear();
  for (auto &I : Items)
    Add(I);
}

void TListBox::Add(const std::string &Item) { Insert(Count(), Item); }

void TListBox::Insert(int Index, const std::string &Item) {
  if (Index < 0 || Index > Count())
    throw std::out_of_range("list index " + std::to_string(Index) + " out of range");
  ++FSilent;
  // An index equal to Count appends, since Iter would throw for it.
  auto Row = Index == Count() ? FStore->append() : FStore->insert(Iter(Index));
  Row->set_value(FCols.Bytes, Item);
  Row->set_value(FCols.Shown, DisplayText(Item));
  --FSilent;
  // An insert above the selection moves it: with row 2 selected, an insert at 0 leaves 3, stored
  // here without an event.
  FLastIndex = ItemIndex();
}

void TListBox::SetItem(int Index, const std::string &Item) {
  auto Row = Iter(Index);
  Row->set_value(FCols.Bytes, Item);
  Row->set_value(FCols.Shown, DisplayText(Item));
}

void TListBox::Delete(int Index) {
  auto Row = Iter(Index);
  ++FSilent;
  FStore->erase(Row);
  --FSilent;
  FLastIndex = ItemIndex();
}

// Contents are swapped, not rows, so the selected index stays the same and no event is raised.
void TListBox::Exchange(int A, int B) {
  std::string ItemA = Item(A), ItemB = Item(B);
  SetItem(A, ItemB);
  SetItem(B, ItemA);
}

void TListBox::Clear() {
  ++FSilent;
  FStore->clear();
  --FSilent;
  FLastIndex = -1;
}

int TListBox::ItemIndex() const {
  auto Selected = FView.get_selection()->get_selected();
  return Selected ? FStore->get_path(Selected)[0] : -1;
}

void TListBox::SetItemIndex(int Index) {
  ++FSilent;
  // An index out of range, -1 included, clears the selection rather than throwing.
  if (Index < 0 || Index >= Count()) {
    FView.get_selection()->unselect_all();
  } else {
    Gtk::TreeModel::Path Path;
    Path.push_back(Index);
    // set_cursor also moves the focus row, and select makes sure that row is selected.
    FView.set_cursor(Path);
    FView.get_selection()->select(Path);
  }
  --FSilent;
  int Now = ItemIndex();
  if (Now == FLastIndex)
    return;
  FLastIndex = Now;
  if (OnSelectionChange)
    OnSelectionChange();
}

bool TListBox::OnButtonRelease(GdkEventButton *Event) {
  if (Event->button == 1 && OnClick)
    OnClick();
  return false;
}

} // namespace kvx
