#include "nestedloop.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kvx {

namespace {

// The windows whose loops run, innermost last.
std::vector<Gtk::Window *> &OpenLoops() {
  static std::vector<Gtk::Window *> Windows;
  return Windows;
}

// The loop turns a few times before an answer: what was waiting when the
// window came up runs first.
const int TurnsBeforeAnswer = 3;
const int PollMs = 5;

} // namespace

TNestedLoop::TNestedLoop(Gtk::Window &Window) : FWindow(Window) { OpenLoops().push_back(&Window); }

TNestedLoop::~TNestedLoop() {
  FPoll.disconnect();
  auto &Open = OpenLoops();
  auto Mine = std::find(Open.rbegin(), Open.rend(), &FWindow);
  if (Mine != Open.rend())
    Open.erase(std::next(Mine).base());
}

Gtk::Window *TNestedLoop::Innermost() {
  return OpenLoops().empty() ? nullptr : OpenLoops().back();
}

void TNestedLoop::AnswerWith(std::function<void()> Answer) {
  FAnswer = std::move(Answer);
  FTurns = 0;
  FPoll.disconnect();
  // At the idle priority: an idle callback that keeps waiting for something
  // would starve a lower one.
  FPoll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TNestedLoop::Poll), PollMs,
                                         Glib::PRIORITY_DEFAULT_IDLE);
}

bool TNestedLoop::Poll() {
  if (Innermost() != &FWindow || !FWindow.get_mapped() || ++FTurns < TurnsBeforeAnswer)
    return true;
  // Taken out first: the answer may run loops of its own, and this poll
  // source is done once it has answered.
  std::function<void()> Answer = std::move(FAnswer);
  FAnswer = nullptr;
  Answer();
  return false;
}

void TNestedLoop::PressResponse(Gtk::Dialog &Dialog, int Response) {
  auto *Button = dynamic_cast<Gtk::Button *>(Dialog.get_widget_for_response(Response));
  if (Button)
    Button->clicked();
  else
    Dialog.response(Response);
}

} // namespace kvx
