// The encoder modes editor: what a left turn, a right turn and a press of the
// controller's encoder do in each numbered mode. Row r of the grid is mode r;
// every edit is sent at once, and the modes can be imported from the encoder
// section of the controller's own ini file.
#pragma once

#include <string>

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/stringgrid.h"

class TEncoderModesForm : public kvx::TForm {
public:
  TEncoderModesForm();
  ~TEncoderModesForm() override;

  void LoadEncoderModes();
  void EncoderModesDone();
  void AddButtonClick();
  void ModesGridEditingDone(int Col, int Row);
  void UpdateEncoderModeDone();
  void DeleteButtonClick();
  void DeleteEncoderModeDone();
  void ImportButtonClick();
  void IniFileFetched();
  void ImportModeDone();
  void CloseButtonClick() { Close(); }

  kvx::TStringGrid ModesGrid;
  Gtk::Button *AddButton;
  Gtk::Button *DeleteButton;
  Gtk::Button *ImportButton;
  Gtk::Button *CloseButton;

  // Imported modes whose update has not been answered yet.
  int PendingImports = 0;

protected:
  void FormShow() override { LoadEncoderModes(); }

private:
  // Index cell text as its edit began, put back when the edit is refused.
  std::string SavedIndex;
};

extern TEncoderModesForm *EncoderModesForm;
