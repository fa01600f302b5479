// The colour dialog of the windows: a GTK colour selection over a parent
// window, going in with one colour and coming out with the chosen one.
#pragma once

#include <cstdint>
#include <functional>

#include <gtkmm.h>

namespace kvx {

// A colour of 8-bit red, green and blue: red in the lowest byte, green in the
// next, blue in the third.
using TColor = uint32_t;
inline TColor RGBToColor(uint8_t R, uint8_t G, uint8_t B) {
  return TColor(R) | TColor(G) << 8 | TColor(B) << 16;
}
inline uint8_t Red(TColor C) { return C & 0xFF; }
inline uint8_t Green(TColor C) { return C >> 8 & 0xFF; }
inline uint8_t Blue(TColor C) { return C >> 16 & 0xFF; }
// The same colour as GDK holds it.
Gdk::Color ToGdkColor(TColor C);
TColor FromGdkColor(const Gdk::Color &C);

class TColorDialog {
public:
  // The colour shown first; the chosen one once Execute returned true.
  TColor Color = 0;
  // Runs the dialog modally over Parent; true when the user confirmed a colour.
  bool Execute(Gtk::Window *Parent = nullptr);
};

// Test seam: when set, Hook runs inside Execute once the dialog is up; it
// works the dialog as a user does (sets the colour in its selection, presses
// OK or Cancel).
void SetColorDialogHook(std::function<void(Gtk::ColorSelectionDialog &)> Hook);

} // namespace kvx
