/*
 * Copies three controller folders into subfolders of a chosen local folder. For each row of
 * BackupFolders, BackupButtonClick sets Pending to NotListed, queues a listing through FetchFolder
 * and runs the GUI in WaitForPending. DirectoryListDone sets Pending to the number of file
 * requests it queues, and each BackupFileDone lowers it and writes its file through ReplaceFile.
 * Pending, Failed and FNotCopied are shared between the click handler and these completions, which
 * run inside WaitForPending's loop; Failed stops the later files of the run from being written.
 */
#include "backup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/screendesigner.h"
#include "platform/dialogs.h"
#include "platform/textcodec.h"
#include "protocol/cmdthread.h"

TBackupForm *BackupForm = nullptr;

namespace {

struct TBackupFolder {
  const char *LocalFolder;
  const char *Directory;
  const char *Mask;
};

// Each row gives the local subfolder added to the chosen folder, the controller directory and its
// mask; folders are copied in this order.
const TBackupFolder BackupFolders[] = {
    {"/pagesxml", "c:\\pagesxml", "*.xml"},
    {"/scripts", "c:\\scripts", "*.pas"},
    {"/exports", "c:\\exports", "*.*"},
};

// A name from the controller's listing names a file here only when it is one
// plain component: anything else could reach outside the backup folder.
bool IsPlainFileName(const std::string &Name) {
  // The string is built with length 3 so that it holds the NUL, which a plain literal would end
  // at.
  return !Name.empty() && Name != "." && Name != ".." &&
         Name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool WriteAll(int Handle, const char *Data, std::size_t Size) {
  while (Size > 0) {
    ssize_t Done = ::write(Handle, Data, Size);
    // An interrupted write is retried; a short write continues from where it stopped.
    if (Done < 0 && errno == EINTR)
      continue;
    if (Done <= 0)
      return false;
    Data += Done;
    Size -= static_cast<std::size_t>(Done);
  }
  return true;
}

// Writes the file whole under a temporary name in its folder and only then
// renames it over Path, so an old copy is replaced by a complete one or not at all.
bool ReplaceFile(const std::string &Path, const char *Data, std::size_t Size, std::string &Error) {
  // The folder keeps its trailing slash; a Path without a slash gives rfind npos + 1 = 0, an empty
  // folder, so the temporary file goes in the current directory.
  std::string Folder = Path.substr(0, Path.rfind('/') + 1);
  std::string Temporary;
  int Handle = -1;
  // O_EXCL never reuses an existing file: a name left over from an earlier run moves on to the
  // next number, up to 100 tries, while any other error stops at once.
  for (int Attempt = 0; Handle < 0 && Attempt < 100; ++Attempt) {
    Temporary = Folder + ".kvxbackup-" + std::to_string(::getpid()) + "-" + std::to_string(Attempt);
    Handle = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Handle < 0 && errno != EEXIST)
      break;
  }
  if (Handle < 0) {
    Error = std::strerror(errno);
    return false;
  }
  bool Written = WriteAll(Handle, Data, Size);
  // errno is saved before close can overwrite it.
  int WriteError = errno;
  // A close error counts only when writing succeeded, so the first error is the one reported.
  if (::close(Handle) != 0 && Written) {
    Written = false;
    WriteError = errno;
  }
  // The temporary file is in the same folder as Path, so rename replaces the old copy in a single
  // step.
  if (Written && ::rename(Temporary.c_str(), Path.c_str()) == 0)
    return true;
  if (Written)
    WriteError = errno;
  ::unlink(Temporary.c_str());
  // On every failure after creation, the temporary file is removed before the error text is
  // returned.
  Error = std::strerror(WriteError);
  return false;
}

const char *const FailedText =
    "The backup may have failed to transfer one or more files. Please try again.";

} // namespace

TBackupForm::TBackupForm()
    : kvx::TForm("BackupForm"), ProgressBar1(*Find<Gtk::ProgressBar>("ProgressBar1")),
      Memo1(*Find<Gtk::TextView>("Memo1")),
      SelectDirectoryDialog1(Window(), "Choose Folder", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER) {
  Label1 = Find<Gtk::Label>("Label1");
  FolderEdit = Find<Gtk::Entry>("FolderEdit");
  ChooseFolderButton = Find<Gtk::Button>("ChooseFolderButton");
  BackupButton = Find<Gtk::Button>("BackupButton");
  CancelButton = Find<Gtk::Button>("CancelButton");
  CurrentFileLabel = Find<Gtk::Label>("CurrentFileLabel");
  SelectDirectoryDialog1.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  SelectDirectoryDialog1.add_button(Gtk::Stock::OK, Gtk::RESPONSE_OK);

  ChooseFolderButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TBackupForm::ChooseFolderButtonClick));
  BackupButton->signal_clicked().connect(sigc::mem_fun(*this, &TBackupForm::BackupButtonClick));
  CancelButton->signal_clicked().connect(sigc::mem_fun(*this, &TBackupForm::CancelButtonClick));
}

TBackupForm::~TBackupForm() = default;

// Each showing of the window starts with an empty log and progress bar and clears Failed.
void TBackupForm::FormShow() {
  ProgressBar1.SetPosition(0);
  Memo1.Clear();
  Failed = false;
}

std::string TBackupForm::TargetFolder() const {
  return kvx::BytesFromDisplay(FolderEdit->get_text(), FChosenFolder);
}

void TBackupForm::ChooseFolderButtonClick() {
  // Cancelling leaves the entry and the chosen folder unchanged.
  int Response = SelectDirectoryDialog1.run();
  SelectDirectoryDialog1.hide();
  if (Response != Gtk::RESPONSE_OK)
    return;
  FChosenFolder = SelectDirectoryDialog1.get_filename();
  FolderEdit->set_text(kvx::DisplayText(FChosenFolder));
}

void TBackupForm::CancelButtonClick() { Close(); }

void TBackupForm::BackupButtonClick() {
  // WaitForPending keeps handling clicks, so a second press during a run must return here.
  if (FRunning)
    return;
  ProgressBar1.SetMax(ScreenDesigner->XMLList.Count());
  ProgressBar1.SetPosition(0);
  std::string Folder = TargetFolder();
  struct stat Info;
  // The target must already exist as a directory; subfolders are created later.
  if (::stat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) {
    kvx::ShowMessage("Please choose a valid folder");
    return;
  }
  Failed = false;
  FNotCopied = false;
  {
    // The window keeps taking input while it waits; the run ends here whatever happens in it.
    struct TRunGuard {
      TBackupForm &Form;
      explicit TRunGuard(TBackupForm &F) : Form(F) {
        Form.FRunning = true;
        Form.BackupButton->set_sensitive(false);
      }
      ~TRunGuard() {
        Form.FRunning = false;
        Form.BackupButton->set_sensitive(true);
      }
    } Guard(*this);
    for (const TBackupFolder &Row : BackupFolders) {
      // NotListed keeps WaitForPending looping until the listing reply replaces it. With five
      // files, Pending goes from 99999 to 5 and back down to 0.
      Pending = NotListed;
      FetchFolder(Row.Directory, Folder + Row.LocalFolder, Row.Mask);
      WaitForPending();
    }
  }
  kvx::ShowMessage(Failed || FNotCopied ? FailedText : "Backup process completed.");
  Close();
}

void TBackupForm::FetchFolder(const std::string &Directory, const std::string &LocalFolder,
                              const std::string &Mask) {
  ProgressBar1.SetPosition(0);
  kvx::ProcessMessages();
  std::unique_ptr<TKVXGetDirectoryListCommand> Listing =
      NewCommand<TKVXGetDirectoryListCommand>(Directory, Mask);
  // The local path travels with the command, so its completion knows where to copy.
  Listing->LocalPath = LocalFolder;
  SendCommand(std::move(Listing), [this] { DirectoryListDone(); });
}

void TBackupForm::DirectoryListDone() {
  std::unique_ptr<TKVXGetDirectoryListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetDirectoryListCommand>();
  if (!Command || !Command->CommandResult()) {
    if (Command)
      ReplyFailed(*Command, "Unable to get file list for scripts folder");
    // The folder is skipped: the run goes on, but it did not copy everything.
    FNotCopied = true;
    // Zero ends the wait for this folder, and the run goes on with the next row.
    Pending = 0;
    return;
  }
  // It may exist from an earlier backup; a folder that cannot be made shows
  // up as files that cannot be written.
  ::mkdir(Command->LocalPath.c_str(), 0777);
  ProgressBar1.SetMax(static_cast<int>(Command->Files.size()) - 1);
  // Only queued requests are counted, so a listing with nothing but refused names leaves 0 and the
  // wait ends at once.
  Pending = 0;
  bool Refused = false;
  for (const std::string &Name : Command->Files) {
    // Controller paths use the backslash, as the directories in BackupFolders do.
    std::string RemoteName = Command->Directory + "\\" + Name;
    if (!IsPlainFileName(Name)) {
      Memo1.Add(RemoteName + " - not a plain file name, not copied");
      // Refused names still advance the bar, so it reaches the end of the listing.
      ProgressBar1.SetPosition(ProgressBar1.Position() + 1);
      FNotCopied = true;
      Refused = true;
      continue;
    }
    std::unique_ptr<TKVXGetFileCommand> File = NewCommand<TKVXGetFileCommand>(RemoteName);
    File->LocalPath = Command->LocalPath + "/" + Name;
    ++Pending;
    SendCommand(std::move(File), [this] { BackupFileDone(); });
  }
  if (Refused)
    kvx::ShowMessage(kvx::DisplayText("The controller listed names in " + Command->Directory +
                                      " that are not plain file names; those files were not "
                                      "copied."));
}

void TBackupForm::BackupFileDone() {
  std::unique_ptr<TKVXGetFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  // After a failure, replies are still taken and counted so that Pending reaches zero, but nothing
  // more is written.
  if (Failed || !Command) {
    --Pending;
    return;
  }
  if (Command->CommandResult()) {
    CurrentFileLabel->set_text(kvx::DisplayText(Command->RemoteName));
    kvx::ProcessMessages();
    std::string Error;
    if (Command->Result() != 0) {
      // Declined: the old copy stays, and the connection is still in step for the rest.
      Memo1.Add(Command->LocalPath + " - not delivered by the controller");
      FNotCopied = true;
    } else if (!ReplaceFile(Command->LocalPath, Command->Data.data(), Command->Data.size(), Error)) {
      kvx::ShowMessage(kvx::DisplayText("Unable to write " + Command->LocalPath + ": " + Error));
      Memo1.Add(Command->LocalPath + " - not written: " + Error);
      Failed = true;
    } else {
      Memo1.Add(Command->LocalPath);
    }
  } else {
    // A lost reply means the link is out of step, so the connection is dropped.
    ReplyFailed(*Command, kvx::DisplayText("Failed to get file " + Command->RemoteName),
                TThen::Disconnect);
    Failed = true;
    Memo1.Add(Command->LocalPath + " - not received");
  }
  ProgressBar1.SetPosition(ProgressBar1.Position() + 1);
  --Pending;
}

void TBackupForm::WaitForPending() {
  // NotListed is positive, so the loop also waits for the listing reply.
  while (Pending > 0) {
    // Sleeps until the GUI has work (a reply handed over among it), 100 ms at most.
    sigc::connection Tick = Glib::signal_timeout().connect([] { return false; }, 100);
    Gtk::Main::iteration(true);
    // Disconnecting stops timers from piling up when an event woke the loop before the 100 ms were
    // over.
    Tick.disconnect();
    kvx::ProcessMessages();
  }
}
