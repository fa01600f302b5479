/*
 * Looks up the update window's labels, bars and Close button by name and wires Close to a reset.
 * The window is created once and kept, so each update starts from empty bars and no file name.
 */
#include "softwareupdate.h"

TSoftwareUpdateForm *SoftwareUpdateForm = nullptr;

TSoftwareUpdateForm::TSoftwareUpdateForm()
    : kvx::TForm("SoftwareUpdateForm"), ProgressBar1(*Find<Gtk::ProgressBar>("ProgressBar1")),
      ProgressBar2(*Find<Gtk::ProgressBar>("ProgressBar2")) {
  Label1 = Find<Gtk::Label>("Label1");
  Label2 = Find<Gtk::Label>("Label2");
  Label3 = Find<Gtk::Label>("Label3");
  FilenameLabel = Find<Gtk::Label>("FilenameLabel");
  BytesTransferred = Find<Gtk::Label>("BytesTransferred");
  CloseButton = Find<Gtk::Button>("CloseButton");
  CloseButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TSoftwareUpdateForm::CloseButtonClick));
}

void TSoftwareUpdateForm::CloseButtonClick() {
  // Both bars go back to zero before the window hides, so no progress from the previous update is
  // left on screen.
  ProgressBar1.SetPosition(0);
  ProgressBar2.SetPosition(0);
  FilenameLabel->set_text("");
  Close();
}
