/*
 * Converts colours between the packed 8-bit form and GDK's 16-bit channels, and runs the GTK
 * colour selection dialog; a hook lets a test drive the dialog from inside its loop.
 */
#include "colordialog.h"

#include "nestedloop.h"

namespace kvx {

namespace {

std::function<void(Gtk::ColorSelectionDialog &)> &Hook() {
  static std::function<void(Gtk::ColorSelectionDialog &)> H;
  return H;
}

// GDK's 16-bit channels from 8-bit ones: 0xAB becomes 0xABAB.
gushort Channel16(uint8_t V) { return static_cast<gushort>(V * 257); }
// Rounds to nearest: 0xABAB / 257 is exactly 0xAB, and 0x8000 gives (32768 + 128) / 257 = 128.
uint8_t Channel8(gushort V) { return static_cast<uint8_t>((V + 128) / 257); }

} // namespace

Gdk::Color ToGdkColor(TColor C) {
  Gdk::Color G;
  G.set_rgb(Channel16(Red(C)), Channel16(Green(C)), Channel16(Blue(C)));
  return G;
}

TColor FromGdkColor(const Gdk::Color &C) {
  return RGBToColor(Channel8(C.get_red()), Channel8(C.get_green()), Channel8(C.get_blue()));
}

bool TColorDialog::Execute(Gtk::Window *Parent) {
  Gtk::ColorSelectionDialog Dialog("Color");
  if (Parent)
    Dialog.set_transient_for(*Parent);
  Dialog.set_modal(true);
  Gtk::ColorSelection *Selection = Dialog.get_colorsel();
  Selection->set_has_palette(true);
  Selection->set_current_color(ToGdkColor(Color));
  // The previous colour is set too, so the selection shows the starting colour beside the one
  // being chosen.
  Selection->set_previous_color(ToGdkColor(Color));
  TNestedLoop Loop(Dialog);
  if (Hook()) {
    // The hook is copied, so the answer keeps working even if the hook is replaced while the
    // dialog runs.
    auto Run = Hook();
    Loop.AnswerWith([&Dialog, Run] { Run(Dialog); });
  }
  if (Dialog.run() != Gtk::RESPONSE_OK)
    return false;
  Color = FromGdkColor(Selection->get_current_color());
  return true;
}

void SetColorDialogHook(std::function<void(Gtk::ColorSelectionDialog &)> H) { Hook() = std::move(H); }

} // namespace kvx
