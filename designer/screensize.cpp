/*
 * Binds the dialog's width and height entries and its two buttons from the layout; the buttons do
 * nothing but close it with OK or Cancel.
 */
#include "screensize.h"

TScreenSizeForm *ScreenSizeForm = nullptr;

TScreenSizeForm::TScreenSizeForm()
    : kvx::TForm("ScreenSizeForm"), PageWidthEdit(Find<Gtk::Entry>("PageWidthEdit")),
      PageHeightEdit(Find<Gtk::Entry>("PageHeightEdit")), Button1(Find<Gtk::Button>("Button1")),
      Button2(Find<Gtk::Button>("Button2")) {
  Button1->signal_clicked().connect([this] { SetModalResult(kvx::mrOK); });
  Button2->signal_clicked().connect([this] { SetModalResult(kvx::mrCancel); });
}

TScreenSizeForm::~TScreenSizeForm() = default;
