// A source editor on a GtkTextView from a window layout: monospace font,
// line numbers in a gutter, syntax highlighting by a chosen highlighter.
// Text goes in and comes out as the controller's bytes: valid UTF-8 as it
// is, anything else through Latin-1, NUL bytes as U+2400; line ends are kept
// as they came.
#pragma once

#include <gtkmm.h>

#include "textcodec.h"

#include <string>
#include <vector>

namespace kvx {

enum class TTokenKind { Keyword, Comment, String, Number, Section, Key };

struct TToken {
  int Start;  // byte offset in the line
  int Length; // in bytes
  TTokenKind Kind;
};

class THighlighter {
public:
  virtual ~THighlighter() = default;
  // Lexes one line (without its line end) that starts in State; appends its
  // tokens and returns the state the next line starts in (0 is plain text).
  virtual int LexLine(const std::string &Line, int State, std::vector<TToken> &Tokens) const = 0;
};

// Keywords, comments ({ }, (* *), //), strings and character codes, numbers.
class TPascalHighlighter : public THighlighter {
public:
  int LexLine(const std::string &Line, int State, std::vector<TToken> &Tokens) const override;
};

// Sections, keys and whole-line comments (";" or "#").
class TIniHighlighter : public THighlighter {
public:
  int LexLine(const std::string &Line, int State, std::vector<TToken> &Tokens) const override;
};

class TSourceEditor {
public:
  explicit TSourceEditor(Gtk::TextView &View);
  ~TSourceEditor();
  TSourceEditor(const TSourceEditor &) = delete;
  TSourceEditor &operator=(const TSourceEditor &) = delete;

  Gtk::TextView &View() { return FView; }

  // False, leaving the editor empty, when the text could not come back from
  // the editor as the same bytes.
  bool SetText(const std::string &Bytes);
  std::string Text() const;
  void Clear() { SetText(""); }
  bool IsEmpty() const { return FView.get_buffer()->size() == 0; }
  int LineCount() const { return FView.get_buffer()->get_line_count(); }

  // Null for plain text. The highlighter must outlive its use here.
  void SetHighlighter(const THighlighter *Highlighter);
  const THighlighter *Highlighter() const { return FHighlighter; }

  // The buffer tag of a token kind, for looking at the highlighting.
  Glib::RefPtr<Gtk::TextTag> Tag(TTokenKind Kind) const;
  // Edits are highlighted shortly after the last one; this runs it now.
  void HighlightNow();
  bool HighlightPending() const { return FTimer.connected(); }

  // Quiet time after the last edit before highlighting runs.
  static constexpr int HighlightDelayMs = 200;

private:
  void Highlight();
  void MarkDirty(int From, int To);
  void OnInsert(const Gtk::TextBuffer::iterator &Pos, const Glib::ustring &Text, int Bytes);
  void OnErase(const Gtk::TextBuffer::iterator &Start, const Gtk::TextBuffer::iterator &End);
  void OnChanged();
  bool OnKeyPress(GdkEventKey *Event);
  bool OnExpose(GdkEventExpose *Event);
  void UpdateGutterWidth();

  Gtk::TextView &FView;
  Glib::RefPtr<Gtk::TextBuffer> FBuffer;
  std::vector<Glib::RefPtr<Gtk::TextTag>> FTags;
  const THighlighter *FHighlighter = nullptr;
  // State at the start of each line; -1 where not known.
  std::vector<int> FStates;
  int FDirtyFrom = -1;
  int FDirtyTo = -1;
  int FKnownLines = 1;
  int FGutterDigits = 0;
  TTextForm FForm;
  bool FCrLf = false;
  sigc::connection FTimer;
  std::vector<sigc::connection> FConnections;
};

} // namespace kvx
