// The attribute chooser: a name from the controller's attribute list, found
// with a search over names and descriptions. Created once and reused; the
// search text stays from one use to the next.
#pragma once

#include <string>
#include <vector>

#include "platform/form.h"

class TAttributeForm : public kvx::TForm {
public:
  TAttributeForm();

  // Copies both lists (same index, same attribute) and lists every pair.
  void SetAttributes(const std::vector<std::string> &Names,
                     const std::vector<std::string> &Descriptions);
  // The short name of the selected item, empty when none is selected.
  std::string GetSelectedAttribute() const;

  Gtk::Label *Label1;
  Gtk::Entry *SearchEdit;
  Gtk::TreeView *ListView1;
  Gtk::Button *Button1;
  Gtk::Button *Button2;

  std::vector<std::string> AllNames, AllDescriptions;
  // The pairs that passed the last search that had a text.
  std::vector<std::string> ShownNames, ShownDescriptions;

protected:
  void FormShow() override;

private:
  void SearchEditChange();
  void ListView1DblClick();
  // OK, or Cancel when no item is selected, so that the caller keeps the
  // property as it is.
  void CloseWithChoice();
  void Fill(const std::vector<std::string> &Names, const std::vector<std::string> &Descriptions);

  struct TColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<std::string> Name, Shown, Description;
    TColumns() { add(Name), add(Shown), add(Description); }
  };
  TColumns FCols;
  Glib::RefPtr<Gtk::ListStore> FStore;
};

extern TAttributeForm *AttributeForm;
