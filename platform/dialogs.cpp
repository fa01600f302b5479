/*
 * Shows messages, confirmations, errors and a one-line input box, all through Ask, which builds a
 * GTK dialog and runs it in a nested loop. When a test answerer is set, RunBox lets it answer from
 * inside that loop by pressing the box's own button, so the same path runs as for a user.
 * Exceptions from signal handlers and GUI hand-overs are shown as error boxes.
 */
#include "dialogs.h"

#include <gtkmm.h>

#include "guihandover.h"
#include "nestedloop.h"

namespace kvx {

namespace {

std::function<bool(TDialogRequest &)> &Answerer() {
  static std::function<bool(TDialogRequest &)> A;
  return A;
}

const char *ApplicationTitle = "KVX Tools";

// Maps the answerer's yes or no to the response of the box's real buttons; Message and Error boxes
// have only OK, so their answer is OK either way.
int ResponseFor(TDialogKind Kind, bool Yes) {
  switch (Kind) {
  case TDialogKind::YesNo:
    return Yes ? Gtk::RESPONSE_YES : Gtk::RESPONSE_NO;
  case TDialogKind::OkCancel:
  case TDialogKind::Input:
    return Yes ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL;
  default:
    return Gtk::RESPONSE_OK; // a box with one button
  }
}

// Runs Box in its own loop; with a test answerer set, the answer presses the
// box's real button from inside that loop. Input is the input box's entry.
int RunBox(Gtk::Dialog &Box, TDialogRequest &Request, Gtk::Entry *Input) {
  TNestedLoop Loop(Box);
  if (Answerer()) {
    // The answerer is copied, so replacing it while the box is up does not change this answer.
    auto Answer = Answerer();
    Loop.AnswerWith([&Box, &Request, Input, Answer] {
      bool Yes = Answer(Request);
      // The answerer may change Request.Value; putting it into the entry before the press lets Ask
      // read it back as if typed.
      if (Input)
        Input->set_text(Request.Value);
      TNestedLoop::PressResponse(Box, ResponseFor(Request.Kind, Yes));
    });
  }
  return Box.run();
}

bool Ask(TDialogRequest &Request) {
  Gtk::MessageType Type = Gtk::MESSAGE_INFO;
  Gtk::ButtonsType Buttons = Gtk::BUTTONS_OK;
  switch (Request.Kind) {
  case TDialogKind::YesNo:
    Type = Gtk::MESSAGE_QUESTION;
    Buttons = Gtk::BUTTONS_YES_NO;
    break;
  case TDialogKind::OkCancel:
    Type = Gtk::MESSAGE_QUESTION;
    Buttons = Gtk::BUTTONS_OK_CANCEL;
    break;
  case TDialogKind::Error:
    Type = Gtk::MESSAGE_ERROR;
    break;
  default:
    break;
  }
  // Input needs an entry, so it is a plain dialog rather than a message box; Enter in the entry
  // triggers the default response, OK.
  if (Request.Kind == TDialogKind::Input) {
    Gtk::Dialog Box(Request.Caption, true);
    Gtk::Label Prompt(Request.Text, Gtk::ALIGN_LEFT);
    Gtk::Entry Entry;
    Entry.set_text(Request.Value);
    Entry.set_activates_default(true);
    Box.get_vbox()->pack_start(Prompt, Gtk::PACK_SHRINK, 4);
    Box.get_vbox()->pack_start(Entry, Gtk::PACK_SHRINK, 4);
    Box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
    Box.add_button(Gtk::Stock::OK, Gtk::RESPONSE_OK);
    Box.set_default_response(Gtk::RESPONSE_OK);
    Box.show_all();
    bool Ok = RunBox(Box, Request, &Entry) == Gtk::RESPONSE_OK;
    if (Ok)
      Request.Value = Entry.get_text();
    return Ok;
  }
  Gtk::MessageDialog Box(Request.Text, false, Type, Buttons, true);
  Box.set_title(Request.Caption);
  int Response = RunBox(Box, Request, nullptr);
  // Only OK or Yes count as true; closing the box any other way counts as No or Cancel.
  return Response == Gtk::RESPONSE_OK || Response == Gtk::RESPONSE_YES;
}

bool Ask(TDialogKind Kind, const std::string &Caption, const std::string &Text) {
  TDialogRequest R{Kind, Caption, Text, ""};
  return Ask(R);
}

// Boxes shown without a caption carry the application title.
bool Ask(TDialogKind Kind, const std::string &Text) { return Ask(Kind, ApplicationTitle, Text); }

void HandleSignalException() {
  ShowException(std::current_exception());
}

} // namespace

void ShowMessage(const std::string &Text) { Ask(TDialogKind::Message, Text); }
bool ConfirmYesNo(const std::string &Text) { return Ask(TDialogKind::YesNo, Text); }
bool ConfirmOkCancel(const std::string &Text) { return Ask(TDialogKind::OkCancel, Text); }
bool ConfirmYesNo(const std::string &Caption, const std::string &Text) {
  return Ask(TDialogKind::YesNo, Caption, Text);
}
bool ConfirmOkCancel(const std::string &Caption, const std::string &Text) {
  return Ask(TDialogKind::OkCancel, Caption, Text);
}
void ShowError(const std::string &Text) { Ask(TDialogKind::Error, Text); }

bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) {
  TDialogRequest R{TDialogKind::Input, Caption, Prompt, Value};
  if (!Ask(R))
    return false;
  // Value is left as it was when the user cancels.
  Value = R.Value;
  return true;
}

// Rethrowing sorts the error by type; anything derived from neither Glib::Exception nor
// std::exception gets a fixed text.
void ShowException(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const Glib::Exception &E) {
    ShowError(E.what());
  } catch (const std::exception &E) {
    ShowError(E.what());
  } catch (...) {
    ShowError("Unexpected error");
  }
}

// A static flag makes repeated calls do nothing; afterwards both GTK signal handlers and
// GuiHandover callbacks pass their exceptions to ShowException.
void InstallApplicationExceptionHandler() {
  static bool Installed = false;
  if (Installed)
    return;
  Installed = true;
  Glib::add_exception_handler(sigc::ptr_fun(&HandleSignalException));
  GuiHandover::SetExceptionHandler(&ShowException);
}

// Runs pending GTK events without blocking, and returns once none are left.
void ProcessMessages() {
  while (Gtk::Main::events_pending())
    Gtk::Main::iteration(false);
}

void SetDialogAnswerer(std::function<bool(TDialogRequest &)> A) { Answerer() = std::move(A); }

} // namespace kvx
