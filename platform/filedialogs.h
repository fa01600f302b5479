// The file-open dialog as the windows set it up: a suggested name, a filter
// and a title. Tests answer it through SetOpenDialogAnswerer instead of a person.
#pragma once

#include <functional>
#include <string>

namespace kvx {

class TOpenDialog {
public:
  // In: the suggested file; out: the chosen file's full path.
  std::string FileName;
  // Pairs of a description and its patterns, all joined by "|"; patterns of
  // one pair are joined by ";" ("Upgrade Files|upgradelist.txt").
  std::string Filter;
  std::string Title;

  // Runs the dialog modally; true when a file was chosen.
  bool Execute();
};

// Test seam: when set, no dialog is shown; the answerer gets the dialog as set
// up and returns true with FileName set to the file it chooses.
void SetOpenDialogAnswerer(std::function<bool(TOpenDialog &)> Answerer);

} // namespace kvx
