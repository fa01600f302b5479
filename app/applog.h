// The device log: lines of the controller's application log while it runs.
#pragma once

#include <string>

#include "platform/form.h"

class TAppLogForm : public kvx::TForm {
public:
  TAppLogForm();
  ~TAppLogForm() override;

  void Button1Click();
  void AppLogStopDone();

  // A line at the end of Memo1, kept in view.
  void AddLine(const std::string &Line);

  Gtk::TextView *Memo1;
  Gtk::Button *Button1;

private:
  void ClearLines();

  bool FHasLines = false;
};

extern TAppLogForm *AppLogForm;
