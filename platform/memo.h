// Lines of text in a GtkTextView from a window layout: the log memos.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace kvx {

class TMemo {
public:
  explicit TMemo(Gtk::TextView &View);
  Gtk::TextView &View() { return FView; }

  int Count() const;
  std::string Line(int Index) const;
  std::string Text() const;
  void SetText(const std::string &Text);
  void SetLines(const std::vector<std::string> &Lines);
  // Appends a line and puts the caret at the end, so the log scrolls along.
  void Add(const std::string &Line);
  // The same for several lines at once: one insert and one scroll, so a burst
  // of log lines costs the view one update.
  void AddLines(const std::vector<std::string> &Lines);
  void Clear();

private:
  Gtk::TextView &FView;
  // An empty first line still counts as a line.
  bool FHasLines = false;
};

} // namespace kvx
