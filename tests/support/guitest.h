// Helpers for window tests under Xvfb: one toolkit initialisation per test
// program, and pumping the main loop until a condition holds.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/nestedloop.h"

namespace test {

// A signal handler that captures a test's locals: disconnected when the
// test's scope ends, however it ends, since the windows still emit while
// they are destroyed after the test.
class ScopedConnection {
public:
  explicit ScopedConnection(sigc::connection C) : FConnection(C) {}
  ~ScopedConnection() { FConnection.disconnect(); }
  ScopedConnection(const ScopedConnection &) = delete;
  ScopedConnection &operator=(const ScopedConnection &) = delete;

private:
  sigc::connection FConnection;
};

// Initialises the toolkit once for the whole test program.
inline void InitToolkit() {
  static int Argc = 1;
  static char Name[] = "gui_tests";
  static char *Args[] = {Name, nullptr};
  static char **Argv = Args;
  static Gtk::Main Kit(Argc, Argv);
  // Parallel test programs share one display: a tooltip's pointer query can
  // meet a window another program just destroyed, which GDK treats as fatal.
  g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", FALSE, nullptr);
}

// Runs the main loop until Condition holds or TimeoutMs passed; returns Condition().
inline bool PumpUntil(const std::function<bool()> &Condition, int TimeoutMs = 5000) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Deadline)
      return Condition();
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    if (Condition())
      return true;
    g_usleep(2000);
  }
  return true;
}

// Runs the main loop for Ms milliseconds (to show that something does not happen).
inline void PumpFor(int Ms) {
  PumpUntil([] { return false; }, Ms);
}

// Runs Action once Form's ShowModal loop runs (from an idle callback inside
// that loop), so a test can answer a modal window it is about to open. A box
// opened over the window is answered first: the box's loop could not end
// while Action ran inside it.
inline void WhenModal(kvx::TForm &Form, std::function<void()> Action) {
  Glib::signal_idle().connect([&Form, Action] {
    if (!Form.InModalLoop() || kvx::TNestedLoop::Innermost() != &Form.Window())
      return true;
    Action();
    return false;
  });
}

// Answers the toolkit's message, confirmation and input boxes for as long as
// it lives: records each request and gives the queued answers in order (true
// = OK/Yes; an input box's answer text comes from InputTexts). With no answer
// queued a box gets Default.
class DialogAnswers {
public:
  explicit DialogAnswers(bool Default = true) : FDefault(Default) {
    kvx::SetDialogAnswerer([this](kvx::TDialogRequest &R) {
      bool Answer = FDefault;
      if (!Answers.empty()) {
        Answer = Answers.front();
        Answers.pop_front();
      }
      if (R.Kind == kvx::TDialogKind::Input && !InputTexts.empty()) {
        R.Value = InputTexts.front();
        InputTexts.pop_front();
      }
      Seen.push_back(R);
      return Answer;
    });
  }
  ~DialogAnswers() { kvx::SetDialogAnswerer(nullptr); }
  DialogAnswers(const DialogAnswers &) = delete;
  DialogAnswers &operator=(const DialogAnswers &) = delete;

  std::vector<std::string> Texts() const {
    std::vector<std::string> T;
    for (auto &R : Seen)
      T.push_back(R.Text);
    return T;
  }

  std::vector<kvx::TDialogRequest> Seen;
  std::deque<bool> Answers;
  std::deque<std::string> InputTexts;

private:
  bool FDefault;
};

// A mouse button event delivered to Widget through Window (one of Widget's own
// windows) at X, Y of it, as the display would deliver it.
inline void SendButtonEvent(Gtk::Widget &Widget, const Glib::RefPtr<Gdk::Window> &Window,
                            GdkEventType Type, int Button, double X, double Y) {
  GdkEvent *E = gdk_event_new(Type);
  E->button.window = GDK_WINDOW(g_object_ref(Window->gobj()));
  E->button.send_event = TRUE;
  E->button.time = GDK_CURRENT_TIME;
  E->button.x = X;
  E->button.y = Y;
  E->button.button = Button;
  E->button.device = gdk_device_get_core_pointer();
  gtk_widget_event(Widget.gobj(), E);
  gdk_event_free(E);
}

// Sends a left click (Double: a double click) to a shown tree view at X, Y
// of its rows' window, through the view's own button events.
inline void ClickTreeViewAt(Gtk::TreeView &View, double X, double Y, bool Double = false) {
  auto Send = [&](GdkEventType Type) { SendButtonEvent(View, View.get_bin_window(), Type, 1, X, Y); };
  Send(GDK_BUTTON_PRESS);
  Send(GDK_BUTTON_RELEASE);
  if (Double) {
    Send(GDK_BUTTON_PRESS);
    Send(GDK_2BUTTON_PRESS);
    Send(GDK_BUTTON_RELEASE);
  }
}

// A right button press near the top of a shown tree view's rows, which is
// what opens a view's context menu.
inline void RightPressTreeView(Gtk::TreeView &View) {
  SendButtonEvent(View, View.get_bin_window(), GDK_BUTTON_PRESS, 3, 5, 5);
}

// Clicks row Row (0-based model row) of a shown tree view in column Col.
inline void ClickTreeRow(Gtk::TreeView &View, int Row, int Col = 0, bool Double = false) {
  Gtk::TreeModel::Path Path;
  Path.push_back(Row);
  Gdk::Rectangle Cell;
  View.get_cell_area(Path, *View.get_column(Col), Cell);
  ClickTreeViewAt(View, Cell.get_x() + Cell.get_width() / 2.0,
                  Cell.get_y() + Cell.get_height() / 2.0, Double);
}

// Clicks the empty part of a shown tree view, below its last row.
inline void ClickTreeViewBelowRows(Gtk::TreeView &View, bool Double = false) {
  int Width = 0, Height = 0;
  View.get_bin_window()->get_size(Width, Height);
  ClickTreeViewAt(View, Width / 2.0, Height - 2.0, Double);
}

// Presses a button as the user does: only a shown, enabled button can be pressed.
inline bool Press(Gtk::Button *Button) {
  if (!Button->is_visible() || !Button->is_sensitive()) {
    ADD_FAILURE() << "button \"" << Button->get_label() << "\" cannot be pressed";
    return false;
  }
  Button->clicked();
  return true;
}

// Folder for screenshots (KVX_SCREENSHOT_DIR), empty when none are wanted.
inline std::string ScreenshotDir() {
  const char *Dir = std::getenv("KVX_SCREENSHOT_DIR");
  return Dir ? Dir : "";
}

// Saves the whole (virtual) screen as a PNG; true when it worked.
inline bool SaveScreenshot(const std::string &Path) {
  PumpFor(300);
  std::string Command = "/usr/bin/import -window root '" + Path + "'";
  return std::system(Command.c_str()) == 0;
}

} // namespace test
