/*
 * Builds TForm windows from embedded GtkBuilder layouts and shows them either plainly or modally.
 * The constructor loads the layout, takes its top-level window and routes the window's close
 * request through FormCloseQuery. ShowModal pumps the GTK main loop itself until SetModalResult
 * gives a result or the window is hidden, and an optional test answerer works the window from
 * inside that loop.
 */
#include "form.h"

#include <gtk/gtk.h>

#include "nestedloop.h"

namespace kvx {

namespace {

Glib::RefPtr<Gtk::Builder> LoadLayout(const std::string &Layout) {
  // The C type must be registered before a layout can name it.
  g_type_class_unref(g_type_class_ref(GTK_TYPE_COMBO_BOX_TEXT));
  // A missing layout and one GtkBuilder cannot parse both surface as logic_error naming the
  // layout.
  auto Found = EmbeddedLayouts().find(Layout);
  if (Found == EmbeddedLayouts().end())
    throw std::logic_error("no embedded layout " + Layout);
  auto Builder = Gtk::Builder::create();
  try {
    Builder->add_from_string(Found->second);
  } catch (const Glib::Error &E) {
    throw std::logic_error("layout " + Layout + ": " + E.what());
  }
  return Builder;
}

std::function<void(TForm &)> &ModalAnswerer() {
  static std::function<void(TForm &)> A;
  return A;
}

} // namespace

void SetModalAnswerer(std::function<void(TForm &)> Answerer) { ModalAnswerer() = std::move(Answerer); }

TForm::TForm(const std::string &Layout) : FLayout(Layout), FBuilder(LoadLayout(Layout)) {
  FBuilder->get_widget(Layout, FWindow);
  if (!FWindow)
    throw std::logic_error("layout " + Layout + " has no window named " + Layout);
  FWindow->signal_delete_event().connect(sigc::mem_fun(*this, &TForm::OnDeleteEvent));
}

// gtkmm leaves deleting a builder's top-level window to the caller, so the form deletes it when
// the form goes.
TForm::~TForm() { delete FWindow; }

Glib::RefPtr<Glib::Object> TForm::FindObject(const std::string &Name) {
  auto Object = FBuilder->get_object(Name);
  if (!Object)
    throw std::logic_error("layout " + FLayout + " has no " + Name);
  return Object;
}

void TForm::Show() {
  if (!FWindow->get_visible())
    FormShow();
  FWindow->show();
  FWindow->present();
}

int TForm::ShowModal() {
  ModalResult = mrNone;
  FWindow->set_modal(true);
  Show();
  // While this is set, SetModalResult only records the result, and the window is hidden at the end
  // of ShowModal.
  FModalLoop = true;
  {
    TNestedLoop Loop(*FWindow);
    if (ModalAnswerer()) {
      // A copy: the answerer may replace itself while it answers.
      auto Answer = ModalAnswerer();
      Loop.AnswerWith([this, Answer] {
        Answer(*this);
        // An answer that set no result cancels, as closing the window does.
        if (ModalResult == mrNone)
          ModalResult = mrCancel;
      });
    }
    // A close that FormCloseQuery allows hides a window that is not the main one, which also ends
    // this loop; the result then becomes mrCancel below.
    while (ModalResult == mrNone && FWindow->get_visible())
      Gtk::Main::iteration(true);
  }
  FModalLoop = false;
  FWindow->set_modal(false);
  FWindow->hide();
  if (ModalResult == mrNone)
    ModalResult = mrCancel;
  return ModalResult;
}

void TForm::SetModalResult(int Result) {
  ModalResult = Result;
  if (!FModalLoop)
    FWindow->hide();
}

// Returning true in every case stops GTK's default handling, which would destroy the window.
bool TForm::OnDeleteEvent(GdkEventAny *) {
  if (!FormCloseQuery())
    return true;
  if (IsMainWindow) {
    Gtk::Main::quit();
    return true;
  }
  FWindow->hide();
  return true; // hidden, never destroyed
}

} // namespace kvx
