// A window built from one embedded GtkBuilder layout. Windows are created once
// and live for the whole run: closing one hides it.
#pragma once

#include <gtkmm.h>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace kvx {

// The layouts of forms/*.ui by file name without extension.
const std::map<std::string, std::string> &EmbeddedLayouts();

// Modal results, as the dialogs of the toolkit report them.
enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TForm {
public:
  // Loads forms/<Layout>.ui; its top-level window must be named Layout too.
  explicit TForm(const std::string &Layout);
  virtual ~TForm();
  TForm(const TForm &) = delete;
  TForm &operator=(const TForm &) = delete;

  Gtk::Window &Window() { return *FWindow; }
  const std::string &LayoutName() const { return FLayout; }

  // The component of the layout with this name; throws when there is none,
  // since every name a window uses is fixed in its layout.
  template <class W> W *Find(const std::string &Name) {
    W *Widget = nullptr;
    FBuilder->get_widget(Name, Widget);
    if (!Widget)
      throw std::logic_error("layout " + FLayout + " has no " + Name);
    return Widget;
  }
  Glib::RefPtr<Glib::Object> FindObject(const std::string &Name);

  std::string Caption() const { return FWindow->get_title(); }
  void SetCaption(const std::string &Text) { FWindow->set_title(Text); }
  bool Visible() const { return FWindow->get_visible(); }

  // Shows the window (not modal); runs the show handler first when hidden.
  void Show();
  void Close() { FWindow->hide(); }
  // Shows the window modally and returns its modal result once a handler set
  // one or the window was closed (mrCancel then).
  int ShowModal();
  int ModalResult = mrNone;
  bool InModalLoop() const { return FModalLoop; }

  // True for the window whose closing ends the program.
  bool IsMainWindow = false;

protected:
  // Runs each time the window is shown from hidden.
  virtual void FormShow() {}
  // Asked when the user closes the window; false keeps it open.
  virtual bool FormCloseQuery() { return true; }
  // Sets the modal result; inside ShowModal that ends the modal loop.
  void SetModalResult(int Result);

private:
  bool OnDeleteEvent(GdkEventAny *);

  std::string FLayout;
  Glib::RefPtr<Gtk::Builder> FBuilder;
  Gtk::Window *FWindow = nullptr;
  bool FModalLoop = false;
};

// Test seam for modal windows: when set, ShowModal shows the window (its
// show handler runs as usual), runs its modal loop, and calls Answerer from
// inside that loop once the window is up. The answerer works the window's
// real widgets as a user would: it pumps the main loop while it waits (for a
// list to fill), selects a row, ticks a box and presses OK or Cancel.
// ShowModal then hides the window and returns the modal result those widgets
// set, or mrCancel when none was set. Answerer gets every window shown
// modally; clear it with nullptr.
void SetModalAnswerer(std::function<void(TForm &)> Answerer);

} // namespace kvx
