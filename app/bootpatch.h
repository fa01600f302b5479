// The boot image patcher: puts a new boot logo, a ZIP archive holding one
// bitmap, into the logo area of a controller's kernel image file.
#pragma once

#include <functional>
#include <string>

#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/memo.h"

class TPatchForm : public kvx::TForm {
public:
  TPatchForm();
  ~TPatchForm() override;

  void SpeedButton1Click();
  void SpeedButton2Click();
  void Button1Click();

  Gtk::Entry *Edit1;
  Gtk::Button *SpeedButton1;
  Gtk::Entry *Edit2;
  Gtk::Button *SpeedButton2;
  Gtk::Button *Button1;
  kvx::TMemo Memo1;
  // Shared by both choosers.
  kvx::TOpenDialog OpenDialog1;

private:
  void ChooseFile(Gtk::Entry &Edit, const char *Filter);
};

extern TPatchForm *PatchForm;

// The patch itself, without the window: logs each step through Log. A bitmap
// Image ("*.bmp") is zipped first and Image then names the archive. Returns
// false when the kernel image cannot take the logo (the log says why; the
// kernel is unchanged). A file that cannot be read or written throws
// kvx::EInOutError, and the kernel is unchanged then too.
bool PatchBootImage(const std::string &Kernel, std::string &Image,
                    const std::function<void(const std::string &)> &Log);
