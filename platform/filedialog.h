// The file-open dialog of the windows: a GTK file chooser set up from a
// filter text, a default extension, a preset file name and a start folder.
#pragma once

#include <functional>
#include <string>

#include <gtkmm.h>

namespace kvx {

class TOpenDialog {
public:
  // "Kernel Image Files (*.img)|*.img|": pairs of a name and ";"-separated
  // patterns; empty for no filter.
  std::string Filter;
  // Added to a typed name that has no extension when no such file exists.
  std::string DefaultExt;
  // The folder shown first when FileName names none.
  std::string InitialDir;
  // The file preset going in; the chosen path once Execute returned true.
  std::string FileName;
  // The chooser's caption; "Open" when empty.
  std::string Title;

  // Runs the chooser modally over Parent; true when the user chose a file.
  bool Execute(Gtk::Window *Parent = nullptr);
};

// Test seam: when set, Hook runs inside Execute once the chooser is up; it
// works the chooser as a user does (picks a file, presses Open or Cancel).
void SetFileDialogHook(std::function<void(Gtk::FileChooserDialog &)> Hook);

// Test seam: when set, the chooser is shown and runs its own loop; from
// inside it the answerer gets the dialog as set up and returns true with
// FileName set to the file it chooses (which need not exist); the chooser's
// Cancel button is pressed, or the chooser closes with that file.
void SetOpenDialogAnswerer(std::function<bool(TOpenDialog &)> Answerer);

} // namespace kvx
