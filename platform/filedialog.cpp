/*
 * Runs a GTK file chooser for opening one file, set up from TOpenDialog's filter text, preset name
 * and start folder. When set, a test hook or answerer acts on the chooser from inside the nested
 * loop before Dialog.run returns. The chosen path comes from the answerer or the chooser, and gets
 * DefaultExt when its base name has no dot and no such file exists.
 */
#include "filedialog.h"

#include "nestedloop.h"

#include <sys/stat.h>

namespace kvx {

namespace {

std::function<void(Gtk::FileChooserDialog &)> &Hook() {
  static std::function<void(Gtk::FileChooserDialog &)> H;
  return H;
}

// Empty pieces are kept, and the last piece runs to the end of the text because End - Start with
// End at npos takes the rest: "A|*.a|" gives "A", "*.a" and "".
std::vector<std::string> SplitAt(const std::string &Text, char Separator) {
  std::vector<std::string> Parts;
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Text.find(Separator, Start);
    Parts.push_back(Text.substr(Start, End - Start));
    if (End == std::string::npos)
      return Parts;
    Start = End + 1;
  }
}

void AddFilters(Gtk::FileChooserDialog &Dialog, const std::string &Filter) {
  std::vector<std::string> Parts = SplitAt(Filter, '|');
  // Only whole pairs count, so the empty piece left by a closing "|" is dropped; a pair whose two
  // halves are both empty is skipped.
  for (std::size_t I = 0; I + 1 < Parts.size(); I += 2) {
    if (Parts[I].empty() && Parts[I + 1].empty())
      continue;
    // The chooser keeps the filter; it goes with the dialog.
    Gtk::FileFilter *F = Gtk::manage(new Gtk::FileFilter);
    F->set_name(Parts[I]);
    for (const std::string &Pattern : SplitAt(Parts[I + 1], ';'))
      if (!Pattern.empty())
        F->add_pattern(Pattern);
    Dialog.add_filter(*F);
  }
}

bool Exists(const std::string &Path) {
  struct stat Info;
  return ::stat(Path.c_str(), &Info) == 0;
}

// The chooser's answer from a test answerer: a response of its own, as the
// chooser stops an Open without a file it shows.
const int AnsweredResponse = 1;

std::function<bool(TOpenDialog &)> &Answerer() {
  static std::function<bool(TOpenDialog &)> A;
  return A;
}

} // namespace

bool TOpenDialog::Execute(Gtk::Window *Parent) {
  Gtk::FileChooserDialog Dialog(Title.empty() ? "Open" : Title, Gtk::FILE_CHOOSER_ACTION_OPEN);
  if (Parent)
    Dialog.set_transient_for(*Parent);
  Dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  Dialog.add_button(Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
  Dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  AddFilters(Dialog, Filter);
  // A preset name is used only when that file exists; otherwise the chooser opens in InitialDir,
  // if one is given.
  if (!FileName.empty() && Exists(FileName))
    Dialog.set_filename(FileName);
  else if (!InitialDir.empty())
    Dialog.set_current_folder(InitialDir);
  TNestedLoop Loop(Dialog);
  std::string Answered;
  // The hook is used instead of the answerer when both are set.
  if (Hook()) {
    auto Run = Hook();
    Loop.AnswerWith([&Dialog, Run] { Run(Dialog); });
  } else if (Answerer()) {
    auto Answer = Answerer();
    Loop.AnswerWith([this, &Dialog, &Answered, Answer] {
      // The answerer works on a copy; only its FileName is taken back, and only when it answers
      // true.
      TOpenDialog Asked = *this;
      if (!Answer(Asked)) {
        TNestedLoop::PressResponse(Dialog, Gtk::RESPONSE_CANCEL);
        return;
      }
      // The chooser's own Open refuses a file it does not show, and the
      // answer may name one that does not exist.
      Answered = Asked.FileName;
      Dialog.response(AnsweredResponse);
    });
  }
  int Response = Dialog.run();
  if (Response != Gtk::RESPONSE_ACCEPT && Response != AnsweredResponse)
    return false;
  std::string Chosen = Answered.empty() ? std::string(Dialog.get_filename()) : Answered;
  if (Chosen.empty())
    return false;
  std::size_t Slash = Chosen.rfind('/');
  std::string Base = Slash == std::string::npos ? Chosen : Chosen.substr(Slash + 1);
  // With DefaultExt ".img", a chosen "/tmp/kernel" that does not exist becomes "/tmp/kernel.img";
  // "/tmp/kernel.bin", or a "/tmp/kernel" that exists, stays as it is.
  if (!DefaultExt.empty() && Base.find('.') == std::string::npos && !Exists(Chosen))
    Chosen += DefaultExt;
  FileName = Chosen;
  return true;
}

void SetOpenDialogAnswerer(std::function<bool(TOpenDialog &)> A) { Answerer() = std::move(A); }

void SetFileDialogHook(std::function<void(Gtk::FileChooserDialog &)> H) { Hook() = std::move(H); }

} // namespace kvx
