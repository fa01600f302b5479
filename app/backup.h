// The backup window: copies the connected controller's page sets, scripts and
// exported pages and gauges into a folder here. Unlike the other tools, its
// Backup button waits for the replies itself, keeping the GUI alive meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include <gtkmm.h>

#include "platform/form.h"
#include "platform/memo.h"
#include "platform/progressbar.h"

class TBackupForm : public kvx::TForm {
public:
  // Pending while a folder's listing has not been answered.
  static constexpr int32_t NotListed = 99999;

  TBackupForm();
  ~TBackupForm() override;

  void ChooseFolderButtonClick();
  void CancelButtonClick();
  // The whole backup, folder after folder; returns when the run has ended.
  void BackupButtonClick();
  // Queues the listing of the controller folder Directory, to be copied into LocalFolder.
  void FetchFolder(const std::string &Directory, const std::string &LocalFolder,
                   const std::string &Mask);
  void DirectoryListDone();
  void BackupFileDone();
  // Lets the GUI run, the reply handlers among it, until no file reply is pending.
  void WaitForPending();

  // File replies still expected for the folder in progress.
  int32_t Pending = 0;
  // A file of this backup failed; later file replies of the run are only counted.
  bool Failed = false;

  Gtk::Label *Label1;
  Gtk::Entry *FolderEdit;
  Gtk::Button *ChooseFolderButton;
  kvx::TProgressBar ProgressBar1;
  Gtk::Button *BackupButton;
  Gtk::Button *CancelButton;
  Gtk::Label *CurrentFileLabel;
  kvx::TMemo Memo1;
  Gtk::FileChooserDialog SelectDirectoryDialog1;

protected:
  void FormShow() override;

private:
  // The folder FolderEdit names, as file-name bytes.
  std::string TargetFolder() const;

  // A run is in progress: a second press of Backup does nothing.
  bool FRunning = false;
  // Something was left out while the run went on (a folder not listed, a
  // refused name, a file the controller declined).
  bool FNotCopied = false;
  // The folder last chosen in the dialog, for names the entry cannot show as they are.
  std::string FChosenFolder;
};

extern TBackupForm *BackupForm;
