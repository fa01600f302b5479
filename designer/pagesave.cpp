#include "pagesave.h"

#include <algorithm>

TPageSaveForm *PageSaveForm = nullptr;

TPageSaveForm::TPageSaveForm()
    : kvx::TForm("PageSaveForm"), Label1(Find<Gtk::Label>("Label1")),
      Label2(Find<Gtk::Label>("Label2")), ProgressBar1(Find<Gtk::ProgressBar>("ProgressBar1")),
      Button1(Find<Gtk::Button>("Button1")) {
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TPageSaveForm::Button1Click));
}

TPageSaveForm::~TPageSaveForm() = default;

void TPageSaveForm::SetProgressMax(int Max) {
  FMax = Max;
  ShowProgress();
}

void TPageSaveForm::SetProgressPosition(int Position) {
  FPosition = Position;
  ShowProgress();
}

void TPageSaveForm::ShowProgress() {
  double Fraction = FMax > 0 ? static_cast<double>(std::clamp(FPosition, 0, FMax)) / FMax : 0.0;
  ProgressBar1->set_fraction(Fraction);
}
