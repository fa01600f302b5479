// The definitions editor: the controller's table of named values with their
// data types. A row goes to the controller as soon as an edit of it ends;
// a value can also be picked as a day/night colour pair.
#pragma once

#include <string>

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/stringgrid.h"

class TDefinitionsForm : public kvx::TForm {
public:
  TDefinitionsForm();
  ~TDefinitionsForm() override;

  void LoadDefinitions();
  void DefinitionsDone();
  void DefinitionsGridAfterSelection();
  void DefinitionsGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &Editor);
  void DefinitionsGridEditButtonClick();
  void DefinitionsGridEditingDone(int Col, int Row);
  void UpdateDefinitionDone();
  void AddButtonClick();
  void DeleteButtonClick();
  void DeleteDefinitionDone();
  void CloseButtonClick() { Close(); }

  kvx::TStringGrid DefinitionsGrid;
  Gtk::Button *AddButton;
  Gtk::Button *DeleteButton;
  Gtk::Button *CloseButton;

  // The current row's cells as the selection reached it: an edit that leaves
  // them all as they were sends nothing.
  std::string SavedName;
  std::string SavedDefinition;
  std::string SavedDatatype;
  // The editor open is the Definition column's, with its ellipsis.
  bool EditingDefinition = false;

protected:
  void FormShow() override { LoadDefinitions(); }

private:
  // Index cell text as its edit began, put back when the edit is refused.
  std::string SavedIndex;
};

extern TDefinitionsForm *DefinitionsForm;
