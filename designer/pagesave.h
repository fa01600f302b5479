// The progress window of a page-set save. It has no behaviour of its own
// beyond closing: the designer drives it.
#pragma once

#include <gtkmm.h>

#include "platform/form.h"

class TPageSaveForm : public kvx::TForm {
public:
  TPageSaveForm();
  ~TPageSaveForm() override;

  void Button1Click() { Close(); }

  // The bar counts pages: position 0 to Max.
  void SetProgressMax(int Max);
  void SetProgressPosition(int Position);
  int ProgressMax() const { return FMax; }
  int ProgressPosition() const { return FPosition; }

  Gtk::Label *Label1;
  Gtk::Label *Label2;
  Gtk::ProgressBar *ProgressBar1;
  Gtk::Button *Button1;

private:
  void ShowProgress();

  int FMax = 100;
  int FPosition = 0;
};

extern TPageSaveForm *PageSaveForm;
