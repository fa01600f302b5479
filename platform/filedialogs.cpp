/*
 * Runs a GTK open-file chooser for TOpenDialog, or, when a test answerer is set, hands the dialog
 * to it and shows nothing. Execute builds one filter for each description/pattern pair of Filter
 * and writes the chosen path back to FileName.
 */
#include "filedialogs.h"

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace kvx {

namespace {

std::function<bool(TOpenDialog &)> &Answerer() {
  static std::function<bool(TOpenDialog &)> A;
  return A;
}

std::vector<std::string> Split(const std::string &Text, char Separator) {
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

} // namespace

bool TOpenDialog::Execute() {
  if (Answerer())
    return Answerer()(*this);
  // The filters outlive the dialog that uses them.
  std::vector<std::unique_ptr<Gtk::FileFilter>> Filters;
  Gtk::FileChooserDialog Box(Title, Gtk::FILE_CHOOSER_ACTION_OPEN);
  Box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  Box.add_button(Gtk::Stock::OPEN, Gtk::RESPONSE_OK);
  Box.set_default_response(Gtk::RESPONSE_OK);
  // "Upgrade Files|upgradelist.txt" gives one filter named "Upgrade Files" with one pattern; a
  // last piece that has no partner is not used.
  std::vector<std::string> Parts = Split(Filter, '|');
  for (std::size_t I = 0; I + 1 < Parts.size(); I += 2) {
    Filters.push_back(std::make_unique<Gtk::FileFilter>());
    Filters.back()->set_name(Parts[I]);
    for (const std::string &Pattern : Split(Parts[I + 1], ';'))
      Filters.back()->add_pattern(Pattern);
    Box.add_filter(*Filters.back());
  }
  // Only an absolute preset name is handed to the chooser; a bare name is ignored.
  if (Glib::path_is_absolute(FileName))
    Box.set_filename(FileName);
  if (Box.run() != Gtk::RESPONSE_OK)
    return false;
  FileName = Box.get_filename();
  return !FileName.empty();
}

void SetOpenDialogAnswerer(std::function<bool(TOpenDialog &)> A) { Answerer() = std::move(A); }

} // namespace kvx
