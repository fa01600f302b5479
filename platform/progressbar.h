// A progress bar that shows a position out of a maximum, as the progress
// windows set them one after the other.
#pragma once

#include <gtkmm.h>

#include <cstdint>

namespace kvx {

class TProgressBar {
public:
  explicit TProgressBar(Gtk::ProgressBar &Bar);
  Gtk::ProgressBar &Bar() { return FBar; }

  int64_t Position() const { return FPosition; }
  int64_t Max() const { return FMax; }
  // Both are kept as set; the bar shows the position clamped to 0..Max, so
  // the order in which a handler sets them does not matter.
  void SetPosition(int64_t Position);
  void SetMax(int64_t Max);

private:
  void Redraw();

  Gtk::ProgressBar &FBar;
  int64_t FPosition = 0;
  int64_t FMax = 100;
};

} // namespace kvx
