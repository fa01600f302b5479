#include "progressbar.h"

#include <algorithm>

namespace kvx {

TProgressBar::TProgressBar(Gtk::ProgressBar &Bar) : FBar(Bar) { Redraw(); }

void TProgressBar::SetPosition(int64_t Position) {
  FPosition = Position;
  Redraw();
}

void TProgressBar::SetMax(int64_t Max) {
  FMax = Max;
  Redraw();
}

void TProgressBar::Redraw() {
  // A maximum of 0 or less leaves no steps to count: any progress fills the bar.
  double Fraction = FMax > 0 ? static_cast<double>(FPosition) / static_cast<double>(FMax)
                             : (FPosition > 0 ? 1.0 : 0.0);
  FBar.set_fraction(std::clamp(Fraction, 0.0, 1.0));
}

} // namespace kvx
