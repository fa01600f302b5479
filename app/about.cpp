/*
 * Fills its label with the tools' version each time FormCreate runs, and closes with an OK result
 * when its button is pressed.
 */
#include "about.h"

#include "app/main.h"

TAboutForm *AboutForm = nullptr;

TAboutForm::TAboutForm() : kvx::TForm("AboutForm") {
  Label1 = Find<Gtk::Label>("Label1");
  Button1 = Find<Gtk::Button>("Button1");
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TAboutForm::Button1Click));
}

void TAboutForm::FormCreate() { Label1->set_text(std::string("KVX Tools Version ") + ToolsVersion); }

void TAboutForm::Button1Click() { SetModalResult(kvx::mrOK); }
