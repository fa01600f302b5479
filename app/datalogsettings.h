// The data logging rows window: which of the controller's attributes go into
// its data log, in which order, and starting and stopping the logging.
#pragma once

#include <string>
#include <vector>

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/listbox.h"

class TDatalogForm : public kvx::TForm {
public:
  TDatalogForm();
  ~TDatalogForm() override;

  void AddButtonClick();
  void RemoveButtonClick();
  void MoveUpButton();
  void MoveDownButton();
  // Save.
  void Button1Click();
  // Close.
  void Button2Click();
  bool filterKeyUp(GdkEventKey *Event);
  // Rebuilds the left list from AllAttributes, the logged list and the filter.
  void filterChange();
  void SpeedButton1Click();
  void LoggingControlButtonClick();

  // Reply handlers.
  void DatalogSettingDone();
  void DatalogAttributesDone();
  void LoggingStatusDone();
  void SaveRowsDone();

  kvx::TListBox AvailableAttributesList;
  Gtk::Label *Label1;
  kvx::TListBox SelectedAttributesList;
  Gtk::Label *Label2;
  Gtk::Button *AddButton;
  Gtk::Button *RemoveButton;
  Gtk::Button *SpeedButton2;
  Gtk::Button *SpeedButton3;
  Gtk::Label *Label3;
  Gtk::Entry *filter;
  Gtk::Button *SpeedButton1;
  Gtk::Button *SaveButton;
  Gtk::Button *CancelButton;
  Gtk::Button *LoggingControlButton;
  Gtk::Label *LoggingFilenameLabel;

protected:
  void FormShow() override;

private:
  // Every attribute name of the last attribute-list reply, in the controller's order.
  std::vector<std::string> AllAttributes;
  // The last logging reply said that the controller logs.
  bool LoggingActive = false;
  bool UnsavedChanges = false;

  void ListChanged();
};

extern TDatalogForm *DatalogForm;
