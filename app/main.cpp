// Program entry: the command thread already runs (it starts with the program);
// the toolkit is initialised, the windows are created hidden, and the event
// loop runs until the main window is closed.
#include <gtkmm.h>

#include "platform/guihandover.h"
#include "protocol/cmdthread.h"

int main(int argc, char *argv[]) {
  Gtk::Main Kit(argc, argv);
  // Lives as long as the process: the command thread is never stopped.
  CommandThread->SetSynchronizer(new kvx::GuiHandover);

  Gtk::Window MainWindow;
  MainWindow.set_title("KVX Tools v2.00");
  MainWindow.set_default_size(640, 480);
  Kit.run(MainWindow);
  return 0;
}
