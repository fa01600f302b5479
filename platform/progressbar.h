// A progress bar counted in steps from 0 to a maximum, on a GtkProgressBar
// from a window layout.
#pragma once

#include <gtkmm.h>

namespace kvx {

class TProgressBar {
public:
  explicit TProgressBar(Gtk::ProgressBar &Bar);
  Gtk::ProgressBar &Bar() { return FBar; }

  // Both are kept as set; the bar shows the position clamped to 0..Max.
  int Max() const { return FMax; }
  void SetMax(int Max);
  int Position() const { return FPosition; }
  void SetPosition(int Position);

private:
  void Redraw();

  Gtk::ProgressBar &FBar;
  int FMax = 100;
  int FPosition = 0;
};

} // namespace kvx
