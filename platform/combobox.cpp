/*
 * Wraps a GtkComboBoxText with an entry. The item bytes are kept in FItems and their display text
 * in the GTK list, index for index, so every list change goes through both. Text typed into the
 * entry is turned back into bytes against FText, the text last set.
 */
#include "combobox.h"

#include <algorithm>
#include <stdexcept>

#include "textcodec.h"

namespace kvx {

namespace {

GtkComboBoxText *TextCombo(Gtk::ComboBox &Combo) { return GTK_COMBO_BOX_TEXT(Combo.gobj()); }

} // namespace

TComboBox::TComboBox(Gtk::ComboBox &Combo) : FCombo(Combo) {
  // Checked at construction, so that TextCombo's cast and Entry's use of the child never meet
  // another kind of combo.
  if (!GTK_IS_COMBO_BOX_TEXT(Combo.gobj()) || !Combo.get_child())
    throw std::logic_error("combo box " + Combo.get_name() + " is no text combo with an entry");
}

Gtk::Entry &TComboBox::Entry() { return *static_cast<Gtk::Entry *>(FCombo.get_child()); }

bool TComboBox::Contains(const std::string &Item) const {
  return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}

void TComboBox::SetItems(const std::vector<std::string> &Items) {
  // Replacing the list drops the selection, so the current text is read first and set again; it
  // then reselects an equal item in the new list, or is shown as typed text.
  std::string Kept = Text();
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(FCombo.gobj())));
  FItems.clear();
  for (const std::string &I : Items)
    Add(I);
  SetText(Kept);
}

void TComboBox::Add(const std::string &Item) {
  gtk_combo_box_text_append_text(TextCombo(FCombo), DisplayText(Item).c_str());
  FItems.push_back(Item);
}

void TComboBox::Clear() {
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(FCombo.gobj())));
  FItems.clear();
  SetText("");
}

int TComboBox::ItemIndex() const { return FCombo.get_active_row_number(); }

void TComboBox::SetItemIndex(int Index) {
  if (Index < -1 || Index >= Count())
    throw std::out_of_range("combo index " + std::to_string(Index) + " out of range");
  // Index -1 clears the selection and leaves FText as it was.
  if (Index >= 0)
    FText = FItems[static_cast<std::size_t>(Index)];
  FCombo.set_active(Index);
}

std::string TComboBox::Text() const {
  int Index = ItemIndex();
  if (Index >= 0 && Index < Count())
    return FItems[static_cast<std::size_t>(Index)];
  // With no item selected the entry gives the answer; Entry is a non-const call, hence the
  // const_cast.
  auto *Self = const_cast<TComboBox *>(this);
  return BytesFromDisplay(Self->Entry().get_text(), FText);
}

void TComboBox::SetText(const std::string &Text) {
  FText = Text;
  auto Found = std::find(FItems.begin(), FItems.end(), Text);
  if (Found != FItems.end()) {
    FCombo.set_active(static_cast<int>(Found - FItems.begin()));
    return;
  }
  FCombo.set_active(-1);
  Entry().set_text(DisplayText(Text));
}

} // namespace kvx
