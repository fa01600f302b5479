// The media chooser: an image or a font from a folder on the controller, and
// the upload of a local bitmap into the controller's image folder. Created
// once and reused; the property editors set it up, show it modally and read
// Chosen after OK.
#pragma once

#include <string>

#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/listbox.h"

class TMediaForm : public kvx::TForm {
public:
  TMediaForm();

  void SetupForImages();
  void SetupForFonts();

  // The result after OK.
  std::string Chosen;
  // The property's current value; the listing selects the entry equal to it.
  std::string CurrentName;
  // The controller folder and file pattern listed at every show.
  std::string Folder = "c:\\media";
  std::string Mask = "*.bmp";
  // Fonts are used by name: results lose their extension.
  bool FontMode = false;

  kvx::TListBox ListBox1;
  Gtk::Label *AvailableCaption;
  Gtk::Button *AddButton;
  Gtk::Button *UseButton;
  Gtk::Button *CancelButton;
  kvx::TOpenDialog OpenPictureDialog1;

protected:
  void FormShow() override;

private:
  void UseButtonClick();
  void ListBox1DblClick();
  void AddButtonClick();
  void CancelButtonClick() { SetModalResult(kvx::mrCancel); }
  void TakeSelection();
  // OK, or Cancel when nothing was chosen in this showing, so that the
  // caller keeps the property as it is instead of taking an earlier result.
  void CloseWithChoice();
  void DirectoryListDone();
  void MediaUploadDone();

  // An entry was taken or a bitmap uploaded since the window was shown.
  bool FChoseThisTime = false;
};

extern TMediaForm *MediaForm;
