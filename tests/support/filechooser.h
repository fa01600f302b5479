// Answers the toolkit's file-open dialog as a user does, for as long as it
// lives: the real chooser comes up, gets the file picked in it, and its Open
// (or Cancel) button is pressed.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "platform/filedialog.h"
#include "platform/nestedloop.h"
#include "support/guitest.h"

namespace test {

class FileChoice {
public:
  // An empty Path cancels the chooser.
  explicit FileChoice(std::string Path = "") : FPath(std::move(Path)) {
    kvx::SetFileDialogHook([this](Gtk::FileChooserDialog &D) { Answer(D); });
  }
  ~FileChoice() { kvx::SetFileDialogHook(nullptr); }
  FileChoice(const FileChoice &) = delete;
  FileChoice &operator=(const FileChoice &) = delete;

  // Makes the next chooser report the file it shows selected when it opens.
  void ExpectPreset(std::string Path) { FExpectedPreset = std::move(Path); }

  int Shown = 0;
  // The caption of the chooser last shown.
  std::string Title;
  // What the chooser showed when it came up.
  std::string Preset;
  std::vector<std::string> Filters;
  bool Picked = false;

private:
  void Answer(Gtk::FileChooserDialog &D) {
    ++Shown;
    Title = D.get_title();
    for (const Gtk::FileFilter *F : D.list_filters())
      Filters.push_back(F->get_name());
    // The chooser reads its folder in the background before it shows a file selected.
    if (!FExpectedPreset.empty()) {
      PumpUntil([&] { return D.get_filename() == FExpectedPreset; }, 10000);
      Preset = D.get_filename();
    }
    if (FPath.empty()) {
      kvx::TNestedLoop::PressResponse(D, Gtk::RESPONSE_CANCEL);
      return;
    }
    D.set_filename(FPath);
    Picked = PumpUntil([&] { return D.get_filename() == FPath; }, 10000);
    // Should the chooser refuse the answer, it is cancelled rather than left
    // waiting (the slot goes with the dialog).
    Glib::signal_timeout().connect_once(
        sigc::bind(sigc::mem_fun(D, &Gtk::Dialog::response), int(Gtk::RESPONSE_CANCEL)), 10000);
    kvx::TNestedLoop::PressResponse(D, Picked ? Gtk::RESPONSE_ACCEPT : Gtk::RESPONSE_CANCEL);
  }

  std::string FPath;
  std::string FExpectedPreset;
};

} // namespace test
