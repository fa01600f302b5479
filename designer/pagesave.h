// The progress window of a page-set save. It has no behaviour of its own
// beyond closing: the designer drives it.
#pragma once

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/progressbar.h"

class TPageSaveForm : public kvx::TForm {
public:
  TPageSaveForm();
  ~TPageSaveForm() override;

  void Button1Click() { Close(); }

  Gtk::Label *Label1;
  Gtk::Label *Label2;
  // Counts the pages saved.
  kvx::TProgressBar ProgressBar1;
  Gtk::Button *Button1;
};

extern TPageSaveForm *PageSaveForm;
