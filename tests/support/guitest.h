// Helpers for window tests under Xvfb: one toolkit initialisation per test
// program, and pumping the main loop until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <gtkmm.h>

namespace test {

// Initialises the toolkit once for the whole test program.
inline void InitToolkit() {
  static int Argc = 1;
  static char Name[] = "gui_tests";
  static char *Args[] = {Name, nullptr};
  static char **Argv = Args;
  static Gtk::Main Kit(Argc, Argv);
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

} // namespace test
