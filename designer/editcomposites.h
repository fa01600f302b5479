// The composites editor: the composite groups of the page the designer shows
// and the entries of the selected group, each change sent to the controller
// at once. It keeps no document of its own: every showing loads the groups.
#pragma once

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/listbox.h"
#include "platform/stringgrid.h"

class TEditCompositesForm : public kvx::TForm {
public:
  TEditCompositesForm();
  ~TEditCompositesForm() override;

  void GroupsListSelectionChange();
  void AddGroupClick();
  void DeleteGroupClick();
  void AddCompositeButtonClick();
  void DeleteCompositeButtonClick();
  void CompositePagesClick();
  void CompositePagesEditingDone();
  void Button1Click() { Close(); }
  // Reloads the groups, for the designer's page change while this window is shown.
  void RefreshComposites();

  // Reply handlers.
  void CompositeGroupsDone();
  void CompositePagesDone();
  void AddGroupDone();
  void DeleteGroupDone();
  void AddCompositeDone();
  void DeleteCompositeDone();
  void UpdateCompositeDone();
  void ChangeCompositeDone();

  kvx::TListBox GroupsList;
  Gtk::Button *AddGroup;
  Gtk::Button *DeleteGroup;
  kvx::TStringGrid CompositePages;
  Gtk::Button *AddCompositeButton;
  Gtk::Button *DeleteCompositeButton;
  Gtk::Button *Button1;

protected:
  void FormShow() override;

private:
  // The selected group's position as the one byte the commands carry; false
  // when no group is selected (or its position does not fit).
  bool SelectedGroup(uint8_t &Group) const;
  // A data row of the grid is current while a group is selected.
  bool EntrySelected(uint8_t &Group) const;
};

extern TEditCompositesForm *EditCompositesForm;
