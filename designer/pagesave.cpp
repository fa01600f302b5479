/*
 * Binds the page-save window's two labels, progress bar and button by name; the button only closes
 * the window.
 */
#include "pagesave.h"

TPageSaveForm *PageSaveForm = nullptr;

TPageSaveForm::TPageSaveForm()
    : kvx::TForm("PageSaveForm"), Label1(Find<Gtk::Label>("Label1")),
      Label2(Find<Gtk::Label>("Label2")), ProgressBar1(*Find<Gtk::ProgressBar>("ProgressBar1")),
      Button1(Find<Gtk::Button>("Button1")) {
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TPageSaveForm::Button1Click));
}

TPageSaveForm::~TPageSaveForm() = default;
