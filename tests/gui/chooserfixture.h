// Answering the modal choosers as a user does, and raw pointer events for
// windows that take the mouse themselves.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/colordialog.h"
#include "platform/form.h"
#include "support/guitest.h"
#include "support/wire.h"

namespace test {

// For as long as it lives, each window shown modally runs the next answer
// queued for it: an action on the window's real widgets (select a row, press
// OK). A window shown with no answer queued fails the test and is cancelled.
class ModalAnswers {
public:
  ModalAnswers() {
    kvx::SetModalAnswerer([this](kvx::TForm &Form) {
      Shown.push_back(Form.LayoutName());
      if (FAnswers.empty() || FAnswers.front().first != &Form) {
        ADD_FAILURE() << Form.LayoutName() << " shown with no answer queued for it";
        return;
      }
      std::function<void()> Answer = std::move(FAnswers.front().second);
      FAnswers.pop_front();
      Answer();
    });
  }
  ~ModalAnswers() { kvx::SetModalAnswerer(nullptr); }
  ModalAnswers(const ModalAnswers &) = delete;
  ModalAnswers &operator=(const ModalAnswers &) = delete;

  void Then(kvx::TForm &Form, std::function<void()> Answer) {
    FAnswers.emplace_back(&Form, std::move(Answer));
  }
  bool AllUsed() const { return FAnswers.empty(); }

  // Layout names of the windows shown, in order.
  std::vector<std::string> Shown;

private:
  std::deque<std::pair<kvx::TForm *, std::function<void()>>> FAnswers;
};

// For as long as it lives, each colour dialog gets the next queued colour set
// in its selection and its OK button pressed; no colour queued (nullopt)
// presses Cancel. Preset records the colour each dialog came up with.
class ColourChoices {
public:
  ColourChoices() {
    kvx::SetColorDialogHook([this](Gtk::ColorSelectionDialog &D) {
      Preset.push_back(kvx::FromGdkColor(D.get_colorsel()->get_current_color()));
      std::optional<kvx::TColor> Next;
      if (!Colours.empty()) {
        Next = Colours.front();
        Colours.pop_front();
      }
      if (!Next) {
        D.get_cancel_button()->clicked();
        return;
      }
      D.get_colorsel()->set_current_color(kvx::ToGdkColor(*Next));
      D.get_ok_button()->clicked();
    });
  }
  ~ColourChoices() { kvx::SetColorDialogHook(nullptr); }
  ColourChoices(const ColourChoices &) = delete;
  ColourChoices &operator=(const ColourChoices &) = delete;

  std::deque<std::optional<kvx::TColor>> Colours;
  std::vector<kvx::TColor> Preset;
};

// A mouse button event delivered to Widget's own window at X, Y of it.
inline void SendButton(Gtk::Widget &Widget, GdkEventType Type, int Button, double X, double Y) {
  SendButtonEvent(Widget, Widget.get_window(), Type, Button, X, Y);
}

// A pointer move over Widget's own window to X, Y, with the buttons in State held.
inline void SendMotion(Gtk::Widget &Widget, double X, double Y, unsigned State = 0) {
  GdkEvent *E = gdk_event_new(GDK_MOTION_NOTIFY);
  E->motion.window = GDK_WINDOW(g_object_ref(Widget.get_window()->gobj()));
  E->motion.send_event = TRUE;
  E->motion.time = GDK_CURRENT_TIME;
  E->motion.x = X;
  E->motion.y = Y;
  E->motion.state = State;
  E->motion.device = gdk_device_get_core_pointer();
  gtk_widget_event(Widget.gobj(), E);
  gdk_event_free(E);
}

// A left click (press and release) at the middle of Widget's own window.
inline void ClickWidget(Gtk::Widget &Widget) {
  Gtk::Allocation A = Widget.get_allocation();
  SendButton(Widget, GDK_BUTTON_PRESS, 1, A.get_width() / 2.0, A.get_height() / 2.0);
  SendButton(Widget, GDK_BUTTON_RELEASE, 1, A.get_width() / 2.0, A.get_height() / 2.0);
}

// The controller's side of a folder listing.
inline Bytes DirectoryListRequest(const std::string &Folder, const std::string &Mask) {
  return Wire().U16(49).Str(Folder).Str(Mask);
}
inline Bytes DirectoryListReply(const std::vector<std::string> &Names, uint8_t Status = 0) {
  Wire R;
  for (const std::string &N : Names)
    R.Str(N);
  return R.Str("<END>").U8(Status);
}

} // namespace test
