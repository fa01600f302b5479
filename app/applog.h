// The device log: lines of the controller's application log while it runs.
#pragma once

#include <string>

#include "platform/form.h"
#include "platform/memo.h"

class TAppLogForm : public kvx::TForm {
public:
  TAppLogForm();
  ~TAppLogForm() override;

  void Button1Click();
  void AppLogStopDone();

  kvx::TMemo Memo1;
  Gtk::Button *Button1;

};

extern TAppLogForm *AppLogForm;
