/*
 * Edits a day colour and a night colour on two clickable swatches through a colour dialog, and
 * converts the pair to and from six numbers. SetColours and PickColour change the colour fields
 * and repaint the matching swatch. While Locked is checked, a picked colour is copied to the other
 * one. Button1 and Button2 end the modal run with OK and Cancel.
 */
#include "colourpicker.h"

#include <array>

#include "platform/convert.h"
#include "platform/delimited.h"

TColourForm *ColourForm = nullptr;

namespace {

// A click on a swatch is a press and a release of the left button on it.
void OnClick(Gtk::EventBox &Panel, sigc::slot<void> Handler) {
  // An event box receives button events only for the masks added here.
  Panel.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  Panel.signal_button_release_event().connect([Handler](GdkEventButton *E) {
    // Other buttons return false and go on to other handlers.
    if (E->button != 1)
      return false;
    Handler();
    return true;
  });
}

} // namespace

TColourForm::TColourForm()
    : kvx::TForm("ColourForm"), DayPanel(Find<Gtk::EventBox>("DayPanel")),
      NightPanel(Find<Gtk::EventBox>("NightPanel")), Label1(Find<Gtk::Label>("Label1")),
      Label2(Find<Gtk::Label>("Label2")), Locked(Find<Gtk::CheckButton>("Locked")),
      Button1(Find<Gtk::Button>("Button1")), Button2(Find<Gtk::Button>("Button2")) {
  ShowColour(*DayPanel, DayColour);
  ShowColour(*NightPanel, NightColour);
  OnClick(*DayPanel, sigc::mem_fun(*this, &TColourForm::DayPanelClick));
  OnClick(*NightPanel, sigc::mem_fun(*this, &TColourForm::NightPanelClick));
  Button1->signal_clicked().connect([this] { SetModalResult(kvx::mrOK); });
  Button2->signal_clicked().connect([this] { SetModalResult(kvx::mrCancel); });
}

void TColourForm::ShowColour(Gtk::EventBox &Panel, kvx::TColor Colour) {
  Gdk::Color C = kvx::ToGdkColor(Colour);
  // Painting the hover and pressed states too keeps the swatch its colour under the pointer.
  for (Gtk::StateType State : {Gtk::STATE_NORMAL, Gtk::STATE_PRELIGHT, Gtk::STATE_ACTIVE})
    Panel.modify_bg(State, C);
}

void TColourForm::SetColours(const std::string &Value) {
  std::vector<std::string> Items = kvx::DelimitedTextItems(Value);
  if (Items.size() != 6)
    return;
  std::array<uint8_t, 6> Byte;
  // Only the low 8 bits of each item are kept, so 300 becomes 44.
  for (std::size_t I = 0; I < 6; ++I)
    Byte[I] = static_cast<uint8_t>(kvx::StrToInt(Items[I]) & 0xFF);
  DayColour = kvx::RGBToColor(Byte[0], Byte[1], Byte[2]);
  NightColour = kvx::RGBToColor(Byte[3], Byte[4], Byte[5]);
  ShowColour(*DayPanel, DayColour);
  ShowColour(*NightPanel, NightColour);
  // The lock starts checked exactly when both loaded colours are equal.
  Locked->set_active(DayColour == NightColour);
}

std::string TColourForm::GetColours() const {
  std::string Value;
  // Example: day 255,0,0 and night 0,0,64 give "255,0,0,0,0,64".
  for (kvx::TColor C : {DayColour, NightColour})
    for (uint8_t Channel : {kvx::Red(C), kvx::Green(C), kvx::Blue(C)})
      Value += (Value.empty() ? "" : ",") + std::to_string(Channel);
  return Value;
}

void TColourForm::PickColour(kvx::TColor &Own, Gtk::EventBox &OwnPanel, kvx::TColor &Other,
                             Gtk::EventBox &OtherPanel) {
  ColorDialog.Color = Own;
  // A cancelled dialog leaves both colours and swatches as they were.
  if (!ColorDialog.Execute(&Window()))
    return;
  Own = ColorDialog.Color;
  ShowColour(OwnPanel, Own);
  if (!Locked->get_active())
    return;
  Other = Own;
  ShowColour(OtherPanel, Other);
}

void TColourForm::DayPanelClick() { PickColour(DayColour, *DayPanel, NightColour, *NightPanel); }

void TColourForm::NightPanelClick() { PickColour(NightColour, *NightPanel, DayColour, *DayPanel); }
