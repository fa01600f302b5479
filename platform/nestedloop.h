// The nested loop of a box or modal window, and the seam through which tests
// answer one from inside that loop, as a person would with the window up.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace kvx {

// Held by every box and modal window for as long as its own loop runs. Loops
// nest: the window opened last is the one on top.
class TNestedLoop {
public:
  explicit TNestedLoop(Gtk::Window &Window);
  ~TNestedLoop();
  TNestedLoop(const TNestedLoop &) = delete;
  TNestedLoop &operator=(const TNestedLoop &) = delete;

  // Runs Answer from inside this loop once the window is on screen, the loop
  // has turned (so idles, timers and replies waiting have run, as they do
  // while a person reads the box) and no window opened since is still up.
  void AnswerWith(std::function<void()> Answer);

  // The window whose loop runs innermost now, or null.
  static Gtk::Window *Innermost();

  // Presses the button of Dialog that gives Response, as a click does.
  static void PressResponse(Gtk::Dialog &Dialog, int Response);

private:
  bool Poll();

  Gtk::Window &FWindow;
  int FTurns = 0;
  std::function<void()> FAnswer;
  sigc::connection FPoll;
};

} // namespace kvx
