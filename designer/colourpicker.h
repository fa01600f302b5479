// The colour chooser: a day colour and a night colour, exchanged as the text
// R,G,B,R,G,B (day first). Created once and reused: the colours and the lock
// stay from one use to the next.
#pragma once

#include <string>

#include "platform/colordialog.h"
#include "platform/form.h"

class TColourForm : public kvx::TForm {
public:
  TColourForm();

  // Loads both colours from six numbers; any other count of items changes
  // nothing. An item that is not a number raises the conversion error before
  // anything changed; only an item's low 8 bits are used.
  void SetColours(const std::string &Value);
  // Both colours as six decimal numbers joined by ",".
  std::string GetColours() const;

  kvx::TColor DayColour = 0;
  kvx::TColor NightColour = 0;

  Gtk::EventBox *DayPanel;
  Gtk::EventBox *NightPanel;
  Gtk::Label *Label1;
  Gtk::Label *Label2;
  Gtk::CheckButton *Locked;
  Gtk::Button *Button1;
  Gtk::Button *Button2;
  kvx::TColorDialog ColorDialog;

private:
  void DayPanelClick();
  void NightPanelClick();
  // Runs the colour dialog on Own; when confirmed sets it, and Other too while locked.
  void PickColour(kvx::TColor &Own, Gtk::EventBox &OwnPanel, kvx::TColor &Other,
                  Gtk::EventBox &OtherPanel);
  static void ShowColour(Gtk::EventBox &Panel, kvx::TColor Colour);
};

extern TColourForm *ColourForm;
