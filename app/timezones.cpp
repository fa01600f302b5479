#include "timezones.h"

TTimezoneForm *TimezoneForm = nullptr;

TTimezoneForm::TTimezoneForm()
    : kvx::TForm("TimezoneForm"), TimezoneList(*Find<Gtk::TreeView>("TimezoneList")),
      OKButton(Find<Gtk::Button>("OKButton")), CancelButton(Find<Gtk::Button>("CancelButton")) {
  OKButton->signal_clicked().connect(sigc::mem_fun(*this, &TTimezoneForm::OKButtonClick));
  CancelButton->signal_clicked().connect(sigc::mem_fun(*this, &TTimezoneForm::CancelButtonClick));
}

void TTimezoneForm::FormShow() {
  int Selected = TimezoneList.ItemIndex();
  if (Selected < 0)
    return;
  Gtk::TreeModel::Path Path;
  Path.push_back(Selected);
  // Before the list is laid out the view keeps the request and scrolls once it is.
  TimezoneList.View().scroll_to_row(Path, 0.0);
}
