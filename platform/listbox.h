// A one-column list box on a GtkTreeView from a window layout. Items are
// bytes as the controller sent them, shown as textcodec.h describes.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace kvx {

class TListBox {
public:
  explicit TListBox(Gtk::TreeView &View);
  Gtk::TreeView &View() { return FView; }

  int Count() const;
  std::string Item(int Index) const;
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string> &Items);
  void Add(const std::string &Item);
  void Insert(int Index, const std::string &Item);
  void Delete(int Index);
  void SetItem(int Index, const std::string &Item);
  void Exchange(int A, int B);
  void Clear();

  // The selected item, -1 for none. Setting it raises OnSelectionChange when
  // the selection changes, as a click does.
  int ItemIndex() const;
  void SetItemIndex(int Index);

  std::function<void()> OnSelectionChange;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

private:
  Gtk::TreeModel::iterator Iter(int Index) const;
  bool OnButtonRelease(GdkEventButton *Event);

  struct TColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<std::string> Bytes, Shown;
    TColumns() { add(Bytes), add(Shown); }
  };
  Gtk::TreeView &FView;
  TColumns FCols;
  Glib::RefPtr<Gtk::ListStore> FStore;
  int FLastIndex = -1;
  int FSilent = 0;
};

} // namespace kvx
