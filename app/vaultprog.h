// The image vault's progress while the controller builds it; not modal.
#pragma once

#include "platform/form.h"

class TVaultProgressForm : public kvx::TForm {
public:
  TVaultProgressForm();

  void Button1Click();
  // The bar's range is 0 to Maximum; Position is held within it.
  void SetProgress(int Maximum, int Position);
  int ProgressMaximum() const { return FMaximum; }
  int ProgressPosition() const { return FPosition; }

  Gtk::Label *Label1;
  Gtk::ProgressBar *ProgressBar1;
  Gtk::Button *Button1;

protected:
  // OK stays disabled until the outcome is written; the bar keeps its maximum.
  void FormShow() override;

private:
  int FMaximum = 100;
  int FPosition = 0;
};

extern TVaultProgressForm *VaultProgressForm;
