// The gauge-type dialog of "Add Gauge": a list of the controller's gauge
// types. Created once and reused, so it keeps its last selection.
#pragma once

#include <string>

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/listbox.h"

class TAddGaugeForm : public kvx::TForm {
public:
  TAddGaugeForm();
  ~TAddGaugeForm() override;

  // A double click on a type chooses it, as OK does.
  void ListBox1DblClick() { SetModalResult(kvx::mrOK); }

  kvx::TListBox ListBox1;
  // Connection-bound: with no controller the dialog can only be cancelled.
  Gtk::Button *OKButton;
  Gtk::Button *Button2;
};

extern TAddGaugeForm *AddGaugeForm;
