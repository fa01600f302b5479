// A drop-down combo box whose text can also be typed, on a GtkComboBoxText
// with an entry from a window layout. Items are bytes as the controller sent
// them, shown as textcodec.h describes.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace kvx {

class TComboBox {
public:
  // Combo is the layout's GtkComboBoxText (has-entry set), fetched as a Gtk::ComboBox.
  explicit TComboBox(Gtk::ComboBox &Combo);
  Gtk::ComboBox &Combo() { return FCombo; }
  Gtk::Entry &Entry();

  int Count() const { return static_cast<int>(FItems.size()); }
  std::string Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  const std::vector<std::string> &Items() const { return FItems; }
  bool Contains(const std::string &Item) const;
  void SetItems(const std::vector<std::string> &Items);
  void Add(const std::string &Item);
  // Empties the list and the text.
  void Clear();

  // The selected item, -1 for none (also once the user typed over the text).
  int ItemIndex() const;
  void SetItemIndex(int Index);

  // The selected item, or the text typed or set.
  std::string Text() const;
  // Selects the item equal to Text; with no such item none is selected and
  // the box shows Text.
  void SetText(const std::string &Text);

private:
  Gtk::ComboBox &FCombo;
  std::vector<std::string> FItems;
  // The last text set, to give back its bytes while it is shown unchanged.
  std::string FText;
};

} // namespace kvx
