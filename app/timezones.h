// The time zone chooser: the zones the controller offers, its current one
// selected; shown modally by the main window.
#pragma once

#include "platform/form.h"
#include "platform/listbox.h"

class TTimezoneForm : public kvx::TForm {
public:
  TTimezoneForm();

  kvx::TListBox TimezoneList;
  Gtk::Button *OKButton;
  Gtk::Button *CancelButton;

protected:
  // Brings the selected zone to the top of the list, so it is in view.
  void FormShow() override;

private:
  void OKButtonClick() { SetModalResult(kvx::mrOK); }
  void CancelButtonClick() { SetModalResult(kvx::mrCancel); }
};

extern TTimezoneForm *TimezoneForm;
