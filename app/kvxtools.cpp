// Program entry: the command thread already runs (it starts with the program);
// the toolkit is initialised, the windows are created hidden, and the event
// loop runs until the main window is closed.
#include <gtkmm.h>

#include "app/main.h"
#include "app/startup.h"
#include "platform/dialogs.h"
#include "platform/guihandover.h"
#include "protocol/cmdthread.h"

int main(int argc, char *argv[]) {
  Gtk::Main Kit(argc, argv);
  // Lives as long as the process: the command thread is never stopped.
  CommandThread->SetSynchronizer(new kvx::GuiHandover);
  kvx::InstallApplicationExceptionHandler();

  // The windows and the listener threads live until the process ends.
  CreateWindows();
  MainForm->Show();
  Kit.run();
  return 0;
}
