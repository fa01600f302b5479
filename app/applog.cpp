/*
 * Closes the device log window. Without a connection it clears and closes at once; with one, it
 * first asks the controller to stop its application log, and AppLogStopDone clears and closes when
 * that command completes.
 */
#include "applog.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "protocol/cmdthread.h"

TAppLogForm *AppLogForm = nullptr;

TAppLogForm::TAppLogForm() : kvx::TForm("AppLogForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Button1 = Find<Gtk::Button>("Button1");
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TAppLogForm::Button1Click));
}

TAppLogForm::~TAppLogForm() = default;

void TAppLogForm::Button1Click() {
  if (!DeviceSocket) {
    Memo1.Clear();
    Close();
    return;
  }
  // The window stays open until the controller has answered.
  SendCommand<TKVXControlAppLogCommand>([this] { AppLogStopDone(); }, 0);
}

void TAppLogForm::AppLogStopDone() {
  // The command is taken so that it is finished, but its result is not looked at: the window
  // closes either way.
  std::unique_ptr<TKVXControlAppLogCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXControlAppLogCommand>();
  Memo1.Clear();
  Close();
}
