/*
 * Lets the user pick a file from a folder on the controller, or upload a local bitmap, and reports
 * the pick through Chosen and the modal result. Each showing clears the per-showing choice flag
 * and asks the controller to list Folder with Mask. DirectoryListDone fills the list, sorted
 * without regard to case, and selects CurrentName. Use, a double click or an upload marks a
 * choice, and closing returns OK only if a choice was made in this showing. In font mode, the name
 * taken loses everything from its first dot.
 */
#include "mediachooser.h"

#include <algorithm>
#include <cctype>

#include "app/commandqueue.h"
#include "app/main.h"
#include "platform/dialogs.h"
#include "platform/localfile.h"
#include "protocol/cmdthread.h"

TMediaForm *MediaForm = nullptr;

namespace {

// Controller file names are compared as its file system does: without case.
int CompareNoCase(const std::string &A, const std::string &B) {
  // Returns -1, 0 or 1. When one name is a prefix of the other, the shorter comes first, so "ab"
  // sorts before "ABC".
  std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I) {
    int CA = std::toupper(static_cast<unsigned char>(A[I]));
    int CB = std::toupper(static_cast<unsigned char>(B[I]));
    if (CA != CB)
      return CA < CB ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

} // namespace

TMediaForm::TMediaForm()
    : kvx::TForm("MediaForm"), ListBox1(*Find<Gtk::TreeView>("ListBox1")),
      AvailableCaption(Find<Gtk::Label>("AvailableCaption")), AddButton(Find<Gtk::Button>("AddButton")),
      UseButton(Find<Gtk::Button>("UseButton")), CancelButton(Find<Gtk::Button>("CancelButton")) {
  ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
  UseButton->signal_clicked().connect(sigc::mem_fun(*this, &TMediaForm::UseButtonClick));
  AddButton->signal_clicked().connect(sigc::mem_fun(*this, &TMediaForm::AddButtonClick));
  CancelButton->signal_clicked().connect(sigc::mem_fun(*this, &TMediaForm::CancelButtonClick));
}

void TMediaForm::SetupForImages() {
  AvailableCaption->set_text("Available Images");
  UseButton->set_label("Use Image");
  SetCaption("Choose Image");
  AddButton->show();
  AddButton->set_sensitive(true);
}

void TMediaForm::SetupForFonts() {
  AvailableCaption->set_text("Available Fonts");
  UseButton->set_label("Use Font");
  SetCaption("Choose Font");
  AddButton->set_sensitive(false);
  AddButton->hide();
}

void TMediaForm::FormShow() {
  FChoseThisTime = false;
  SendCommand<TKVXGetDirectoryListCommand>([this] { DirectoryListDone(); }, Folder, Mask);
}

void TMediaForm::DirectoryListDone() {
  std::unique_ptr<TKVXGetDirectoryListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetDirectoryListCommand>();
  if (!Command || !Command->CommandResult())
    return;
  std::vector<std::string> Files = Command->Files;
  // Names are ordered without regard to case first; plain byte order only separates names that are
  // equal apart from case, so "Logo.bmp" comes before "logo.bmp".
  std::stable_sort(Files.begin(), Files.end(), [](const std::string &A, const std::string &B) {
    int C = CompareNoCase(A, B);
    return C != 0 ? C < 0 : A < B;
  });
  ListBox1.SetItems(Files);
  int Selected = -1;
  // An exact match wins. Only when there is none does a match without case select, so CurrentName
  // "LOGO.BMP" selects "logo.bmp".
  for (int I = 0; I < static_cast<int>(Files.size()) && Selected < 0; ++I)
    if (Files[I] == CurrentName)
      Selected = I;
  for (int I = 0; I < static_cast<int>(Files.size()) && Selected < 0; ++I)
    if (CompareNoCase(Files[I], CurrentName) == 0)
      Selected = I;
  // With no match, -1 leaves nothing selected and the list is not scrolled.
  ListBox1.SetItemIndex(Selected);
  if (Selected < 0)
    return;
  Gtk::TreeModel::Path Path;
  Path.push_back(Selected);
  // Before the list is laid out the view keeps the request and scrolls once it is.
  ListBox1.View().scroll_to_row(Path, 0.0);
}

void TMediaForm::TakeSelection() {
  Chosen = ListBox1.Item(ListBox1.ItemIndex());
  if (FontMode) {
    std::size_t Dot = Chosen.find('.');
    // The name is cut at its first dot: "Arial.Bold.ttf" gives "Arial", and a name without a dot
    // gives an empty result.
    Chosen = Dot == std::string::npos ? std::string() : Chosen.substr(0, Dot);
  }
  FChoseThisTime = true;
}

void TMediaForm::CloseWithChoice() { SetModalResult(FChoseThisTime ? kvx::mrOK : kvx::mrCancel); }

void TMediaForm::UseButtonClick() {
  if (ListBox1.ItemIndex() >= 0)
    TakeSelection();
  CloseWithChoice();
}

void TMediaForm::ListBox1DblClick() {
  if (ListBox1.ItemIndex() >= 0)
    TakeSelection();
  CloseWithChoice();
}

void TMediaForm::AddButtonClick() {
  OpenPictureDialog1.Filter = "Bitmap Files (*.bmp)|*.bmp|";
  // A cancelled file dialog leaves the choice as it was.
  if (!OpenPictureDialog1.Execute(&Window()))
    return;
  // A file that cannot be read raises the file layer's error: nothing is sent.
  std::string Bitmap = kvx::ReadLocalFile(OpenPictureDialog1.FileName);
  std::string Name = Glib::path_get_basename(OpenPictureDialog1.FileName);
  // The command keeps its own copy of the bytes.
  SendCommand<TKVXPutFileCommand>([this] { MediaUploadDone(); }, "c:\\media\\" + Name, Bitmap.data(),
                                  static_cast<uint32_t>(Bitmap.size()));
  // The upload counts as this showing's choice as soon as it is sent, before its reply arrives.
  Chosen = Name;
  FChoseThisTime = true;
}

void TMediaForm::MediaUploadDone() {
  std::unique_ptr<TKVXPutFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  // With no command handed over, or a successful upload, there is nothing to report.
  if (!Command || Command->CommandResult())
    return;
  // Only a lost connection fails an upload: the main window says so.
  ReplyFailed(*Command, "", TThen::Disconnect);
}
