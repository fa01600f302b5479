// The about box.
#pragma once

#include "platform/form.h"

// The constructor looks up Label1 and Button1 by name; FormCreate fills the label.
class TAboutForm : public kvx::TForm {
public:
  TAboutForm();
  void FormCreate();
  void Button1Click();

  Gtk::Label *Label1;
  Gtk::Button *Button1;
};

extern TAboutForm *AboutForm;
