/*
 * Shows the vault's progress in a modeless window. SetProgress clamps and stores the range and
 * position. Showing the form disables its button and resets the position to zero while keeping the
 * maximum.
 */
#include "vaultprog.h"

#include <algorithm>

TVaultProgressForm *VaultProgressForm = nullptr;

TVaultProgressForm::TVaultProgressForm()
    : kvx::TForm("VaultProgressForm"), Label1(Find<Gtk::Label>("Label1")),
      ProgressBar1(Find<Gtk::ProgressBar>("ProgressBar1")), Button1(Find<Gtk::Button>("Button1")) {
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TVaultProgressForm::Button1Click));
}

void TVaultProgressForm::FormShow() {
  Button1->set_sensitive(false);
  SetProgress(FMaximum, 0);
}

void TVaultProgressForm::Button1Click() { Close(); }

void TVaultProgressForm::SetProgress(int Maximum, int Position) {
  FMaximum = std::max(Maximum, 0);
  FPosition = std::clamp(Position, 0, FMaximum);
  // Example: SetProgress(-3, 7) gives maximum 0 and position 0. A zero maximum shows an empty bar
  // instead of dividing by zero.
  ProgressBar1->set_fraction(FMaximum == 0 ? 0.0 : static_cast<double>(FPosition) / FMaximum);
}
