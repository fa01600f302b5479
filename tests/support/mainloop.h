// The GUI thread's part in display-free tests: the test's own thread runs the
// default GLib main loop, which serves the hand-overs.
#pragma once

#include <glib.h>

namespace test {

// Runs the main loop until Done holds; Done may change only in the calls the
// loop serves, or the loop sleeps on.
template <class F> void IterateUntil(F Done) {
  while (!Done())
    g_main_context_iteration(nullptr, TRUE);
}

} // namespace test
