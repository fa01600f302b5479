// The toolkit's message, confirmation and input boxes, the error box for
// exceptions raised in handlers, and the call that processes pending events.
// Tests answer the real boxes through SetDialogAnswerer instead of a person.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kvx {

enum class TDialogKind { Message, YesNo, OkCancel, Input, Error };

struct TDialogRequest {
  TDialogKind Kind;
  std::string Caption;
  std::string Text;
  // The input box's value: the default going in, the answer coming out.
  std::string Value;
};

// One-button information box with a fixed text.
void ShowMessage(const std::string &Text);
// Yes/No question; true for Yes.
bool ConfirmYesNo(const std::string &Text);
bool ConfirmYesNo(const std::string &Caption, const std::string &Text);
// OK/Cancel question; true for OK.
bool ConfirmOkCancel(const std::string &Text);
bool ConfirmOkCancel(const std::string &Caption, const std::string &Text);
// Input box: true with the typed text in Value when the user pressed OK.
bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value);
// The standard error box, with the exception's message.
void ShowError(const std::string &Text);
void ShowException(std::exception_ptr Error);

// Installs ShowException for exceptions escaping any signal handler or
// hand-over, so that a failing handler never ends the program.
void InstallApplicationExceptionHandler();

// Handles the GUI events that are waiting, then returns.
void ProcessMessages();

// Test seam: when set, each box is still shown and runs its own loop; from
// inside that loop the answerer gets the request and returns true for OK/Yes
// (and may set Value, typed into the input box), and the box's real button
// for that answer is pressed.
void SetDialogAnswerer(std::function<bool(TDialogRequest &)> Answerer);

} // namespace kvx
