#include "applog.h"

#include "platform/connectionbound.h"
#include "app/main.h"
#include "protocol/cmdthread.h"

TAppLogForm *AppLogForm = nullptr;

TAppLogForm::TAppLogForm() : kvx::TForm("AppLogForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Button1 = Find<Gtk::Button>("Button1");
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TAppLogForm::Button1Click));
  // Disconnecting closes the window without stopping the controller's log.
  TConnectionBound::Register(TConnectionBoundWindow::AppLogForm, nullptr, [this] {
    if (Visible())
      Close();
  });
}

TAppLogForm::~TAppLogForm() { TConnectionBound::Unregister(TConnectionBoundWindow::AppLogForm); }

void TAppLogForm::Button1Click() {
  if (!DeviceSocket) {
    Memo1.Clear();
    Close();
    return;
  }
  // The window stays open until the controller has answered.
  auto *Command = new TKVXControlAppLogCommand(DeviceSocket, 0);
  Command->GUICallback = [this] { AppLogStopDone(); };
  CommandThread->QueueCommand(Command);
}

void TAppLogForm::AppLogStopDone() {
  std::unique_ptr<TKVXControlAppLogCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXControlAppLogCommand>();
  Memo1.Clear();
  Close();
}
