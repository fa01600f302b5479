/*
 * TMemo presents a GtkTextView buffer as a list of lines. Lines are appended at the end of the
 * buffer and scrolled into view. FHasLines tells a buffer holding one empty line apart from a
 * buffer holding no lines at all. SetText and Clear set that flag again, and AddLines uses it to
 * decide whether a newline is needed before the first new line.
 */
#include "memo.h"

#include "textcodec.h"

namespace kvx {

TMemo::TMemo(Gtk::TextView &View) : FView(View) {}

int TMemo::Count() const {
  auto Buffer = FView.get_buffer();
  // A GtkTextBuffer always reports at least one line, so an empty buffer counts as zero lines
  // unless an empty line was set or added.
  return FHasLines || Buffer->size() > 0 ? Buffer->get_line_count() : 0;
}

std::string TMemo::Line(int Index) const {
  auto Buffer = FView.get_buffer();
  auto Start = Buffer->get_iter_at_line(Index);
  auto End = Start;
  // The last line has no line end to move to, and forward_to_line_end from a line end would skip
  // to the next line's end.
  if (!End.ends_line())
    End.forward_to_line_end();
  return Buffer->get_text(Start, End);
}

std::string TMemo::Text() const { return FView.get_buffer()->get_text(); }

void TMemo::SetText(const std::string &Text) {
  FView.get_buffer()->set_text(DisplayText(Text));
  FHasLines = !Text.empty();
}

void TMemo::SetLines(const std::vector<std::string> &Lines) {
  Clear();
  AddLines(Lines);
}

void TMemo::Add(const std::string &Line) { AddLines({Line}); }

void TMemo::AddLines(const std::vector<std::string> &Lines) {
  if (Lines.empty())
    return;
  std::string Shown;
  for (auto &L : Lines) {
    // A newline goes before every line except the first of a batch into an empty memo: adding
    // "a","b" to an empty memo inserts "a\nb", and then "c" inserts "\nc".
    if (FHasLines || &L != &Lines.front())
      Shown += '\n';
    Shown += DisplayText(L);
  }
  auto Buffer = FView.get_buffer();
  Buffer->insert(Buffer->end(), Shown);
  FHasLines = true;
  // Placing the insert mark at the end gives scroll_to a mark that is on the newest line.
  Buffer->place_cursor(Buffer->end());
  FView.scroll_to(Buffer->get_insert());
}

void TMemo::Clear() {
  FView.get_buffer()->set_text("");
  FHasLines = false;
}

} // namespace kvx
