// The firmware upgrade window: the progress of an update as the controller
// reports it. The main window starts the update and moves the bars.
#pragma once

#include "platform/form.h"
#include "platform/progressbar.h"

class TSoftwareUpdateForm : public kvx::TForm {
public:
  TSoftwareUpdateForm();

  void CloseButtonClick();

  Gtk::Label *Label1;
  Gtk::Label *Label2;
  Gtk::Label *Label3;
  Gtk::Label *FilenameLabel;
  Gtk::Label *BytesTransferred;
  // Overall: the file index out of the number of files.
  kvx::TProgressBar ProgressBar1;
  // Within the current file: bytes done out of its size.
  kvx::TProgressBar ProgressBar2;
  Gtk::Button *CloseButton;
};

extern TSoftwareUpdateForm *SoftwareUpdateForm;
