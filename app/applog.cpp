#include "applog.h"

#include "app/connectionbound.h"
#include "app/displaytext.h"
#include "app/main.h"
#include "protocol/cmdthread.h"
#include "protocol/connectioncommands.h"

TAppLogForm *AppLogForm = nullptr;

TAppLogForm::TAppLogForm() : kvx::TForm("AppLogForm") {
  Memo1 = Find<Gtk::TextView>("Memo1");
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
    ClearLines();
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
  ClearLines();
  Close();
}

void TAppLogForm::AddLine(const std::string &Line) {
  Glib::RefPtr<Gtk::TextBuffer> Buffer = Memo1->get_buffer();
  std::string Text = DisplayText(Line);
  Buffer->insert(Buffer->end(), FHasLines ? "\n" + Text : Text);
  FHasLines = true;
  Buffer->place_cursor(Buffer->end());
  Memo1->scroll_to(Buffer->get_insert());
}

void TAppLogForm::ClearLines() {
  Memo1->get_buffer()->set_text("");
  FHasLines = false;
}
