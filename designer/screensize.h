// The page-set screen size dialog, shown modally by the designer; it has no
// handlers of its own beyond its two modal results.
#pragma once

#include <gtkmm.h>

#include "platform/form.h"

class TScreenSizeForm : public kvx::TForm {
public:
  TScreenSizeForm();
  ~TScreenSizeForm() override;

  Gtk::Entry *PageWidthEdit;
  Gtk::Entry *PageHeightEdit;
  Gtk::Button *Button1;
  Gtk::Button *Button2;
};

extern TScreenSizeForm *ScreenSizeForm;
