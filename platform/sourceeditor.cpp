/*
 * Two lexers turn one line at a time into byte-offset tokens and carry a state across line ends.
 * That state lets a comment opened on one line colour the lines after it. TSourceEditor stores the
 * state at the start of each line in FStates and widens a dirty line range from the buffer's
 * insert and erase signals. After a short pause it re-lexes from the nearest line whose start
 * state is known. The pass stops once a line past the edit ends in the same state as before. The
 * editor also paints line numbers in the view's left border window, and it inserts CR LF on Enter
 * in texts that came with CR LF.
 */
#include "sourceeditor.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "textcodec.h"

namespace kvx {

namespace {

// The states returned by the Pascal lexer: plain text, or inside a brace or (* *) comment that has
// not closed by the end of the line.
enum { PascalPlain = 0, PascalBraceComment = 1, PascalStarComment = 2 };

// The casts to unsigned char keep bytes above 0x7F from reaching the ctype functions as negative
// values, which they do not accept.
bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsIdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }

bool IsPascalKeyword(const std::string &Word) {
  static const std::set<std::string> Keywords = {
      "and",       "array",      "as",        "asm",           "begin",     "case",
      "class",     "const",      "constructor", "destructor",  "div",       "do",
      "downto",    "else",       "end",       "except",        "exports",   "file",
      "finalization", "finally", "for",       "function",      "goto",      "if",
      "implementation", "in",    "inherited", "initialization", "inline",   "interface",
      "is",        "label",      "library",   "mod",           "nil",       "not",
      "object",    "of",         "or",        "out",           "packed",    "procedure",
      "program",   "property",   "raise",     "record",        "repeat",    "resourcestring",
      "set",       "shl",        "shr",       "string",        "then",      "threadvar",
      "to",        "try",        "type",      "unit",          "until",     "uses",
      "var",       "while",      "with",      "xor"};
  // Pascal keywords ignore case, so a lowercased copy is looked up: "BEGIN" and "Begin" both
  // match.
  std::string Lower(Word);
  std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Keywords.count(Lower) != 0;
}

} // namespace

int TPascalHighlighter::LexLine(const std::string &Line, int State,
                                std::vector<TToken> &Tokens) const {
  const int N = static_cast<int>(Line.size());
  int I = 0;
  auto Add = [&](int Start, TTokenKind Kind) {
    if (I > Start)
      Tokens.push_back({Start, I - Start, Kind});
  };
  // A decimal integer, or "$" and hexadecimal digits.
  auto SkipInteger = [&] {
    bool Hex = I < N && Line[I] == '$';
    if (Hex)
      ++I;
    while (I < N && (Hex ? IsHexDigit(Line[I]) : IsDigit(Line[I])))
      ++I;
  };
  while (I < N) {
    int Start = I;
    // A line that opens inside a comment searches for its closer from the start of the line. If
    // the closer is missing, the whole line is comment and the state carries on. For example, in
    // state 2 the line "x *) y" gives a comment token of bytes 0..4, and " y" is then lexed as
    // plain text.
    if (State == PascalBraceComment || State == PascalStarComment) {
      const char *Close = State == PascalBraceComment ? "}" : "*)";
      auto End = Line.find(Close, I);
      if (End == std::string::npos) {
        I = N;
      } else {
        I = static_cast<int>(End + std::char_traits<char>::length(Close));
        State = PascalPlain;
      }
      Add(Start, TTokenKind::Comment);
      continue;
    }
    char C = Line[I];
    if (C == '{') {
      auto End = Line.find('}', I + 1);
      I = End == std::string::npos ? N : static_cast<int>(End) + 1;
      State = End == std::string::npos ? PascalBraceComment : PascalPlain;
      Add(Start, TTokenKind::Comment);
    } else if (C == '(' && I + 1 < N && Line[I + 1] == '*') {
      // The search starts after the "(*", so "(*)" does not close itself.
      auto End = Line.find("*)", I + 2);
      I = End == std::string::npos ? N : static_cast<int>(End) + 2;
      State = End == std::string::npos ? PascalStarComment : PascalPlain;
      Add(Start, TTokenKind::Comment);
    } else if (C == '/' && I + 1 < N && Line[I + 1] == '/') {
      // A // comment runs to the end of the line and leaves the state plain.
      I = N;
      Add(Start, TTokenKind::Comment);
    } else if (C == '\'' || C == '#') {
      // One string token for a run of quoted parts and character codes.
      while (I < N && (Line[I] == '\'' || Line[I] == '#')) {
        if (Line[I] == '#') {
          ++I;
          SkipInteger();
        } else {
          ++I;
          while (I < N) {
            if (Line[I] == '\'') {
              // A doubled quote inside a string stands for one quote and does not end the string.
              if (I + 1 < N && Line[I + 1] == '\'') {
                I += 2;
                continue;
              }
              ++I;
              break;
            }
            ++I;
          }
        }
      }
      Add(Start, TTokenKind::String);
    } else if (IsDigit(C) || (C == '$' && I + 1 < N && IsHexDigit(Line[I + 1]))) {
      bool Hex = C == '$';
      SkipInteger();
      if (!Hex) {
        // A fraction needs a digit after the '.'. In "1..5", "1" is a number and the ".." is not
        // consumed.
        if (I + 1 < N && Line[I] == '.' && IsDigit(Line[I + 1])) {
          ++I;
          while (I < N && IsDigit(Line[I]))
            ++I;
        }
        // The exponent is taken only when digits follow. In "2e", the "e" is left to be lexed as
        // an identifier.
        if (I < N && (Line[I] == 'e' || Line[I] == 'E')) {
          int J = I + 1;
          if (J < N && (Line[J] == '+' || Line[J] == '-'))
            ++J;
          if (J < N && IsDigit(Line[J])) {
            I = J;
            while (I < N && IsDigit(Line[I]))
              ++I;
          }
        }
      }
      Add(Start, TTokenKind::Number);
    } else if (IsIdentStart(C)) {
      // Identifiers are consumed whole even when they are not keywords, so "xend" is never matched
      // as "end". Only keywords get a token.
      while (I < N && IsIdentChar(Line[I]))
        ++I;
      if (IsPascalKeyword(Line.substr(Start, I - Start)))
        Add(Start, TTokenKind::Keyword);
    } else {
      ++I;
    }
  }
  return State;
}

// INI lines carry no state between them, so the result is always 0 and each line yields at most
// one token.
int TIniHighlighter::LexLine(const std::string &Line, int, std::vector<TToken> &Tokens) const {
  const int N = static_cast<int>(Line.size());
  int I = 0;
  while (I < N && (Line[I] == ' ' || Line[I] == '\t'))
    ++I;
  if (I == N)
    return 0;
  // A line counts as a comment only when ';' or '#' is its first non-blank byte.
  if (Line[I] == ';' || Line[I] == '#') {
    Tokens.push_back({I, N - I, TTokenKind::Comment});
  } else if (Line[I] == '[') {
    auto Close = Line.find(']', I);
    // The section token runs from '[' through ']', or to the end of the line when there is no ']'.
    int End = Close == std::string::npos ? N : static_cast<int>(Close) + 1;
    Tokens.push_back({I, End - I, TTokenKind::Section});
  } else {
    auto Equals = Line.find('=', I);
    if (Equals != std::string::npos) {
      int End = static_cast<int>(Equals);
      // The key is the text before the first '=', with trailing blanks trimmed. In "  Name = x",
      // '=' is at byte 7, End backs up to 6, and the token is {2,4}. A line such as "=x" gives no
      // token.
      while (End > I && (Line[End - 1] == ' ' || Line[End - 1] == '\t'))
        --End;
      if (End > I)
        Tokens.push_back({I, End - I, TTokenKind::Key});
    }
  }
  return 0;
}

// ---------------------------------------------------------------- TSourceEditor

TSourceEditor::TSourceEditor(Gtk::TextView &View) : FView(View), FBuffer(View.get_buffer()) {
  FView.modify_font(Pango::FontDescription("Courier New, monospace 10"));
  auto Table = FBuffer->get_tag_table();
  auto MakeTag = [&](const char *Name) {
    // An existing tag of that name is reused, because the tag table does not accept a second tag
    // with the same name.
    auto Tag = Table->lookup(Name);
    if (!Tag) {
      Tag = Gtk::TextTag::create(Name);
      Table->add(Tag);
    }
    // Tag and Highlight index FTags by the numeric value of TTokenKind, so the push order fixes
    // which tag each kind gets.
    FTags.push_back(Tag);
    return Tag;
  };
  // In the order of TTokenKind.
  MakeTag("kvx-keyword")->property_weight() = Pango::WEIGHT_BOLD;
  auto Comment = MakeTag("kvx-comment");
  Comment->property_foreground() = "blue";
  Comment->property_style() = Pango::STYLE_ITALIC;
  MakeTag("kvx-string")->property_foreground() = "#a00000";
  MakeTag("kvx-number")->property_foreground() = "#008080";
  auto Section = MakeTag("kvx-section");
  Section->property_foreground() = "#000080";
  Section->property_weight() = Pango::WEIGHT_BOLD;
  MakeTag("kvx-key")->property_foreground() = "#800080";

  // Insert is handled after the default handler, so the line count already includes the new text
  // and Pos sits at its end. Erase is handled before the default handler, while Start and End
  // still span the lines being removed.
  FConnections.push_back(FBuffer->signal_insert().connect(
      sigc::mem_fun(*this, &TSourceEditor::OnInsert), true));
  FConnections.push_back(FBuffer->signal_erase().connect(
      sigc::mem_fun(*this, &TSourceEditor::OnErase), false));
  FConnections.push_back(FBuffer->signal_changed().connect(
      sigc::mem_fun(*this, &TSourceEditor::OnChanged)));
  // Connected before the default handler so that Enter can be taken over in CR LF texts.
  FConnections.push_back(
      FView.signal_key_press_event().connect(sigc::mem_fun(*this, &TSourceEditor::OnKeyPress),
                                             false));
  // Connected after the default handler, so the view has drawn its own parts before the gutter
  // numbers are painted.
  FConnections.push_back(
      FView.signal_expose_event().connect(sigc::mem_fun(*this, &TSourceEditor::OnExpose), true));
  // Matches the empty buffer's single line: the state at its start and the state after it.
  FStates.assign(2, 0);
  UpdateGutterWidth();
}

TSourceEditor::~TSourceEditor() {
  // Disconnecting the timer and the signals keeps the view, which may outlive the editor, from
  // calling into a destroyed editor.
  FTimer.disconnect();
  for (auto &C : FConnections)
    C.disconnect();
}

Glib::RefPtr<Gtk::TextTag> TSourceEditor::Tag(TTokenKind Kind) const {
  return FTags[static_cast<size_t>(Kind)];
}

bool TSourceEditor::SetText(const std::string &Bytes) {
  FTimer.disconnect();
  std::string Shown;
  // When the bytes would not come back unchanged, the editor is left empty with a default form
  // instead of showing an altered copy.
  bool Exact = ShowableText(Bytes, Shown, FForm);
  if (!Exact) {
    Shown.clear();
    FForm = TTextForm();
  }
  // Any single CR LF in the input makes Enter insert CR LF from then on.
  FCrLf = Bytes.find("\r\n") != std::string::npos;
  FBuffer->set_text(Shown);
  FBuffer->place_cursor(FBuffer->begin());
  FKnownLines = FBuffer->get_line_count();
  // Every line start except the first is unknown, and the whole text is dirty, so Highlight lexes
  // each line.
  FStates.assign(FKnownLines + 1, -1);
  FStates[0] = 0;
  FDirtyFrom = 0;
  FDirtyTo = FKnownLines - 1;
  // A loaded text is highlighted at once: the window shows it next.
  Highlight();
  return Exact;
}

std::string TSourceEditor::Text() const {
  // Text under invisible tags is included, so nothing is dropped from the bytes.
  std::string Raw = FBuffer->get_text(FBuffer->begin(), FBuffer->end(), true);
  return BytesFromShowable(Raw, FForm);
}

void TSourceEditor::SetHighlighter(const THighlighter *Highlighter) {
  // Start states produced by one lexer mean nothing to another, so a new highlighter makes every
  // state unknown and re-lexes everything now.
  if (Highlighter == FHighlighter)
    return;
  FHighlighter = Highlighter;
  FStates.assign(FKnownLines + 1, -1);
  FStates[0] = 0;
  MarkDirty(0, FKnownLines - 1);
  HighlightNow();
}

void TSourceEditor::HighlightNow() { Highlight(); }

void TSourceEditor::MarkDirty(int From, int To) {
  // A negative FDirtyFrom means nothing is pending; otherwise the new range is merged with the
  // pending one.
  if (FDirtyFrom < 0) {
    FDirtyFrom = From;
    FDirtyTo = To;
  } else {
    FDirtyFrom = std::min(FDirtyFrom, From);
    FDirtyTo = std::max(FDirtyTo, To);
  }
}

void TSourceEditor::OnInsert(const Gtk::TextBuffer::iterator &Pos, const Glib::ustring &, int) {
  int Lines = FBuffer->get_line_count();
  int Added = Lines - FKnownLines;
  FKnownLines = Lines;
  int Last = Pos.get_line();
  int First = Last - Added;
  if (Added > 0) {
    // A pending dirty end below the insertion moves down with its lines.
    if (FDirtyTo > First)
      FDirtyTo += Added;
    // If the vector has fallen out of step, nothing is inserted here; Highlight sees the size
    // mismatch and starts over.
    if (First + 1 <= static_cast<int>(FStates.size()))
      FStates.insert(FStates.begin() + (First + 1), Added, -1);
  }
  MarkDirty(First, Last);
}

void TSourceEditor::OnErase(const Gtk::TextBuffer::iterator &Start,
                            const Gtk::TextBuffer::iterator &End) {
  int First = Start.get_line();
  int Removed = End.get_line() - First;
  FKnownLines -= Removed;
  if (Removed > 0) {
    if (FDirtyTo > First)
      FDirtyTo = std::max(First, FDirtyTo - Removed);
    if (First + 1 + Removed <= static_cast<int>(FStates.size()))
      FStates.erase(FStates.begin() + (First + 1), FStates.begin() + (First + 1 + Removed));
  }
  // Only the merged line is marked; Highlight goes on past it while the states at line ends keep
  // changing.
  MarkDirty(First, First);
}

void TSourceEditor::OnChanged() {
  // The line count may have gained a digit, and the numbers must be repainted.
  UpdateGutterWidth();
  FView.queue_draw();
  // Typing restarts the wait, so a burst of keys is highlighted once.
  FTimer.disconnect();
  // The callback returns false, so the timer fires once per pause in typing.
  FTimer = Glib::signal_timeout().connect(
      [this] {
        Highlight();
        return false;
      },
      HighlightDelayMs);
}

void TSourceEditor::Highlight() {
  FTimer.disconnect();
  int Lines = FBuffer->get_line_count();
  FKnownLines = Lines;
  // FStates holds one entry per line plus one for the state after the last line.
  if (static_cast<int>(FStates.size()) != Lines + 1) {
    // Line bookkeeping lost track (an edit inside a CR LF pair): start over.
    FStates.assign(Lines + 1, -1);
    FDirtyFrom = 0;
    FDirtyTo = Lines - 1;
  }
  FStates[0] = 0;
  if (FDirtyFrom < 0)
    return;
  if (!FHighlighter) {
    // Without a highlighter, every tag is stripped from the whole buffer.
    for (auto &T : FTags)
      FBuffer->remove_tag(T, FBuffer->begin(), FBuffer->end());
    FDirtyFrom = FDirtyTo = -1;
    return;
  }
  // Erases may have left the dirty range past the end of the buffer.
  int From = std::min(FDirtyFrom, Lines - 1);
  int To = std::min(FDirtyTo, Lines - 1);
  while (From > 0 && FStates[From] < 0)
    --From;
  int State = FStates[From];
  std::vector<TToken> Tokens;
  for (int L = From; L < Lines; ++L) {
    auto Start = FBuffer->get_iter_at_line(L);
    auto End = Start;
    if (!End.ends_line())
      End.forward_to_line_end();
    std::string Line = FBuffer->get_text(Start, End, true);
    for (auto &T : FTags)
      FBuffer->remove_tag(T, Start, End);
    Tokens.clear();
    int Next = FHighlighter->LexLine(Line, State, Tokens);
    for (auto &T : Tokens) {
      auto A = Start, B = Start;
      // set_line_index counts bytes within the line, which matches the byte offsets of TToken.
      A.set_line_index(T.Start);
      B.set_line_index(T.Start + T.Length);
      FBuffer->apply_tag(FTags[static_cast<size_t>(T.Kind)], A, B);
    }
    int Old = FStates[L + 1];
    FStates[L + 1] = Next;
    State = Next;
    // Past the edit, a line that starts as before ends the work.
    if (L >= To && Old == Next)
      break;
  }
  // The whole pending range is cleared even when the loop stopped early, because every line after
  // that point starts as it did before.
  FDirtyFrom = FDirtyTo = -1;
}

bool TSourceEditor::OnKeyPress(GdkEventKey *Event) {
  bool Enter = Event->keyval == GDK_KEY_Return || Event->keyval == GDK_KEY_KP_Enter;
  // In every other case the default handler inserts a plain "\n".
  if (!Enter || !FCrLf || !FView.get_editable() ||
      (Event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
    return false;
  // A text with CR LF line ends gets CR LF for new lines too.
  FBuffer->erase_selection(true, true);
  // The selection is erased first, as a normal Enter would replace it; the interactive insert
  // respects regions that are not editable.
  FBuffer->insert_interactive_at_cursor("\r\n", true);
  FView.scroll_to(FBuffer->get_insert());
  // Returning true stops the default handler, so no second newline is inserted.
  return true;
}

void TSourceEditor::UpdateGutterWidth() {
  // The gutter is at least two digits wide and is resized only when the digit count changes, for
  // example going from 99 to 100 lines moves it from 2 to 3 digits.
  int Digits = std::max(2, static_cast<int>(std::to_string(FBuffer->get_line_count()).size()));
  if (Digits == FGutterDigits)
    return;
  FGutterDigits = Digits;
  auto Layout = FView.create_pango_layout(std::string(Digits, '0'));
  int W, H;
  Layout->get_pixel_size(W, H);
  // The width of that many zeros in the view's font, plus 10 pixels of padding.
  FView.set_border_window_size(Gtk::TEXT_WINDOW_LEFT, W + 10);
}

bool TSourceEditor::OnExpose(GdkEventExpose *Event) {
  auto Gutter = FView.get_window(Gtk::TEXT_WINDOW_LEFT);
  // Expose events come for every window of the view; only the left border window is drawn here.
  if (!Gutter || Event->window != Gutter->gobj())
    return false;
  int GutterWidth, GutterHeight;
  Gutter->get_size(GutterWidth, GutterHeight);
  auto Cr = Gutter->create_cairo_context();
  Cr->set_source_rgb(0.93, 0.93, 0.93);
  Cr->paint();
  Cr->set_source_rgb(0.45, 0.45, 0.45);
  Gdk::Rectangle Visible;
  FView.get_visible_rect(Visible);
  Gtk::TextIter Iter;
  int Top;
  // Drawing starts at the line at the top of the visible area and stops at the first line that
  // begins below its bottom.
  FView.get_line_at_y(Iter, Visible.get_y(), Top);
  auto Layout = FView.create_pango_layout("");
  while (true) {
    int Y, Height;
    FView.get_line_yrange(Iter, Y, Height);
    if (Y > Visible.get_y() + Visible.get_height())
      break;
    int WinX, WinY;
    // The line's buffer Y is converted to gutter window coordinates so that each number lines up
    // with its text line.
    FView.buffer_to_window_coords(Gtk::TEXT_WINDOW_LEFT, 0, Y, WinX, WinY);
    Layout->set_text(std::to_string(Iter.get_line() + 1));
    int W, H;
    Layout->get_pixel_size(W, H);
    // Each number is right-aligned, 5 pixels from the gutter's right edge.
    Cr->move_to(GutterWidth - W - 5, WinY);
    Layout->show_in_cairo_context(Cr);
    if (!Iter.forward_line())
      break;
  }
  // Returning false lets the other expose handlers run as well.
  return false;
}

} // namespace kvx
