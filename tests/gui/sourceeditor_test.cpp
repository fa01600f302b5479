/*
 * Exercises kvx::TSourceEditor on a real Gtk::TextView. Each test sets text through the editor,
 * then reads back either the bytes from Text() or the tags the chosen highlighter put on the
 * buffer. The fixture builds and shows a window for every test and pumps the main loop, so the
 * view is realized before a test touches it. KindAt is the shared probe: it finds the first match
 * of a needle and names the first token tag set there, so each needle must have its first hit on
 * the token meant.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/sourceeditor.h"
#include "support/guitest.h"

namespace {

using kvx::TTokenKind;

class SourceEditor : public ::testing::Test {
protected:
  // The toolkit is set up once for the whole suite, before any fixture constructs its widgets.
  static void SetUpTestSuite() { test::InitToolkit(); }
  // Editor is declared after View, so it is built around a view that already exists; the short
  // pump lets the window map and size itself before tests query the gutter or send key events.
  SourceEditor() {
    Scroller.add(View);
    Window.add(Scroller);
    Window.set_default_size(400, 300);
    Window.show_all();
    test::PumpFor(30);
  }

  // The token kind tagged at the first occurrence of Needle (offset Skip
  // characters into it), or none.
  std::string KindAt(const std::string &Needle, int Skip = 0) {
    auto Buffer = View.get_buffer();
    Gtk::TextIter Start, End;
    // The search matches text only, so the NUL marks count only by their visible characters; a
    // needle that never occurs gives "missing" rather than "none", so a mistyped needle cannot
    // pass as an untagged token.
    if (!Buffer->begin().forward_search(Needle, Gtk::TEXT_SEARCH_TEXT_ONLY, Start, End))
      return "missing";
    // Skip moves the probe inside the token, e.g. Skip 3 on "// note" reads the tag at "n" rather
    // than at the slashes.
    Start.forward_chars(Skip);
    static const std::pair<TTokenKind, const char *> Kinds[] = {
        {TTokenKind::Keyword, "keyword"}, {TTokenKind::Comment, "comment"},
        {TTokenKind::String, "string"},   {TTokenKind::Number, "number"},
        {TTokenKind::Section, "section"}, {TTokenKind::Key, "key"}};
    // Kinds are tried in table order and the first tag found wins, so a character carrying two
    // tags reports the earlier kind.
    for (auto &K : Kinds)
      if (Start.has_tag(Editor.Tag(K.first)))
        return K.second;
    return "none";
  }

  Gtk::Window Window;
  Gtk::ScrolledWindow Scroller;
  Gtk::TextView View;
  kvx::TSourceEditor Editor{View};
  kvx::TPascalHighlighter Pascal;
  kvx::TIniHighlighter Ini;
};

// The lines end in CRLF, and the text holds a brace comment across two lines, doubled quotes
// inside a string and #-codes beside it, so highlighting is checked over all of these.
TEST_F(SourceEditor, HighlightsPascal) {
  Editor.SetHighlighter(&Pascal);
  Editor.SetText("program pagescript;\r\n"
                 "{ a comment\r\n"
                 "  over lines }\r\n"
                 "var Count: integer;\r\n"
                 "BEGIN\r\n"
                 "  Count := 42 + $1F; // note\r\n"
                 "  s := 'it''s' + #13#10;\r\n"
                 "  (* star *) x := 2.5e3;\r\n"
                 "end.");
  struct Case {
    const char *Needle;
    int Skip;
    const char *Kind;
  } Cases[] = {
      {"program", 0, "keyword"}, {"pagescript", 0, "none"},  {"a comment", 0, "comment"},
      {"over lines", 0, "comment"}, {"var", 0, "keyword"}, {"Count:", 0, "none"},
      {"BEGIN", 0, "keyword"},   {"42", 0, "number"},        {"$1F", 0, "number"},
      {"// note", 3, "comment"}, {"'it''s'", 4, "string"},   {"#13#10", 3, "string"},
      {"(* star *)", 3, "comment"}, {"2.5e3", 4, "number"},  {"end.", 0, "keyword"},
      {":=", 0, "none"},
  };
  // The needle is streamed into the failure message so a mismatch names the token that went wrong.
  for (auto &C : Cases)
    EXPECT_EQ(KindAt(C.Needle, C.Skip), C.Kind) << C.Needle;
  // GDK colour channels run from 0 to 65535, so this expects a pure blue foreground with no red or
  // green.
  auto Blue = Editor.Tag(TTokenKind::Comment)->property_foreground_gdk().get_value();
  EXPECT_EQ(Blue.get_red(), 0);
  EXPECT_EQ(Blue.get_green(), 0);
  EXPECT_EQ(Blue.get_blue(), 65535);
}

// Both ";" and "#" open comments, "#" also after leading spaces, and values right of "=" stay
// untagged.
TEST_F(SourceEditor, HighlightsIni) {
  Editor.SetHighlighter(&Ini);
  Editor.SetText("; controller settings\n[datalog]\nattributes=RPM,MAP\n  # old\nbroadcastport = 9000\n");
  struct Case {
    const char *Needle;
    const char *Kind;
  } Cases[] = {
      {"; controller", "comment"}, {"[datalog]", "section"}, {"attributes", "key"},
      {"RPM", "none"},             {"# old", "comment"},     {"broadcastport", "key"},
      {"9000", "none"},
  };
  for (auto &C : Cases)
    EXPECT_EQ(KindAt(C.Needle), C.Kind) << C.Needle;
  // Switching the highlighter re-tags the text.
  Editor.SetHighlighter(nullptr);
  // With a null highlighter nothing is tagged, so the section tag set before must be gone.
  EXPECT_EQ(KindAt("[datalog]"), "none");
}

TEST_F(SourceEditor, TextComesBackAsTheSameBytes) {
  // Embedded NULs need the explicit-length std::string constructor, since a plain literal would
  // stop at the first NUL; the empty case checks IsEmpty as well.
  const std::string Cases[] = {
      "",
      "program startup;\r\nbegin\r\nend.\r\n",
      "unix\nline ends\n",
      "mixed\r\nends\nand\rold mac\r\n",
      "caf\xe9 cr\xe8me\r\n// Stra\xdf" "e\r\n",
      "utf-8: caf\xc3\xa9 \xe2\x82\xac\r\n",
      "\xff\xfe\x80\x81 bytes",
      std::string("[general]\r\nname=a\0b\r\n", 21),
      std::string("\0", 1),
      std::string("caf\xe9\0\0 \xff", 9),
      std::string("utf-8 \xc3\xa9\0end", 12),
  };
  Editor.SetHighlighter(&Pascal);
  for (auto &Bytes : Cases) {
    // The size marks the failing case, since most of these byte strings print badly.
    SCOPED_TRACE(Bytes.size());
    EXPECT_TRUE(Editor.SetText(Bytes));
    EXPECT_EQ(Editor.Text(), Bytes);
    // IsEmpty follows the bytes, so text holding only a NUL still counts as not empty.
    EXPECT_EQ(Editor.IsEmpty(), Bytes.empty());
  }
}

// Each NUL shows in the buffer as the three-byte mark, yet Text() maps every mark back to a NUL,
// also after a later insertion elsewhere.
TEST_F(SourceEditor, NulBytesAreShownAsMarksThatStayNulWhenEdited) {
  ASSERT_TRUE(Editor.SetText(std::string("key=a\0b", 7)));
  auto Buffer = View.get_buffer();
  EXPECT_EQ(Buffer->get_text(), "key=a\xe2\x90\x80" "b");
  Buffer->insert(Buffer->end(), "c");
  EXPECT_EQ(Editor.Text(), std::string("key=a\0bc", 8));
}

TEST_F(SourceEditor, RefusesNulBytesBesideTheirOwnMark) {
  Editor.SetText("earlier text");
  // U+2400 of the file's own would come back as a NUL byte.
  EXPECT_FALSE(Editor.SetText(std::string("a\0b \xe2\x90\x80", 7)));
  // A refused SetText leaves the editor empty rather than keeping "earlier text".
  EXPECT_TRUE(Editor.IsEmpty());
  EXPECT_EQ(Editor.Text(), "");
  // The mark alone, without NUL bytes, is plain text.
  EXPECT_TRUE(Editor.SetText("\xe2\x90\x80"));
  EXPECT_EQ(Editor.Text(), "\xe2\x90\x80");
}

// SetText tags at once, while buffer edits only flag a pending highlight that the main loop or
// HighlightNow clears; a comment opened on one line must change the tags of the lines below it.
TEST_F(SourceEditor, EditsAreHighlightedAfterAPause) {
  Editor.SetHighlighter(&Pascal);
  Editor.SetText("x := 1;\r\ny := 2;\r\nz := 3;");
  EXPECT_FALSE(Editor.HighlightPending());
  auto Buffer = View.get_buffer();
  // Opening a comment on line 1 turns the lines below into comment.
  Buffer->insert(Buffer->get_iter_at_line(1), "{ ");
  EXPECT_TRUE(Editor.HighlightPending());
  // Until the pause has passed the old tags stay, so this line still reads as untagged.
  EXPECT_EQ(KindAt("y :="), "none");
  ASSERT_TRUE(test::PumpUntil([&] { return !Editor.HighlightPending(); }));
  EXPECT_EQ(KindAt("y :="), "comment");
  EXPECT_EQ(KindAt("3;"), "comment");
  EXPECT_EQ(KindAt("1;"), "number");
  // Closing it again gives the lines back.
  Buffer->insert(Buffer->get_iter_at_line(2), "} begin\r\n");
  // HighlightNow runs the pending work at once, so no pump is needed before probing.
  Editor.HighlightNow();
  EXPECT_EQ(KindAt("begin"), "keyword");
  EXPECT_EQ(KindAt("3;"), "number");
  // Removing the closing line makes the rest comment again; removing the
  // opening brace gives every line back.
  Buffer->erase(Buffer->get_iter_at_line(2), Buffer->get_iter_at_line(3));
  Editor.HighlightNow();
  EXPECT_EQ(KindAt("3;"), "comment");
  auto Brace = Buffer->get_iter_at_line(1);
  auto AfterBrace = Brace;
  AfterBrace.forward_chars(2);
  Buffer->erase(Brace, AfterBrace);
  Editor.HighlightNow();
  EXPECT_EQ(KindAt("y :="), "none");
  EXPECT_EQ(KindAt("2;"), "number");
  EXPECT_EQ(KindAt("3;"), "number");
  // After every edit is undone the CRLF line ends are intact.
  EXPECT_EQ(Editor.Text(), "x := 1;\r\ny := 2;\r\nz := 3;");
}

// A synthetic Return press goes straight to the view; the newline it inserts must follow the
// text's own line ends, CRLF for CRLF text and LF for LF text.
TEST_F(SourceEditor, EnterKeepsTheTextsLineEnds) {
  auto PressEnter = [&] {
    GdkEvent *E = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference to the event's window, so one is taken here.
    E->key.window = GDK_WINDOW(g_object_ref(View.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    E->key.keyval = GDK_KEY_Return;
    E->key.send_event = TRUE;
    gtk_widget_event(GTK_WIDGET(View.gobj()), E);
    gdk_event_free(E);
  };
  auto Buffer = View.get_buffer();
  Editor.SetText("begin\r\nend.");
  Buffer->place_cursor(Buffer->get_iter_at_line_offset(0, 5));
  PressEnter();
  EXPECT_EQ(Editor.Text(), "begin\r\n\r\nend.");
  Editor.SetText("begin\nend.");
  Buffer->place_cursor(Buffer->get_iter_at_line_offset(0, 5));
  PressEnter();
  EXPECT_EQ(Editor.Text(), "begin\n\nend.");
}

// Text that came in as single bytes is written back the same way: the inserted character with no
// single-byte form becomes "?", and the one with such a form comes back as one byte.
TEST_F(SourceEditor, Latin1TextGetsNoNewBytesItCannotHold) {
  Editor.SetText("caf\xe9");
  auto Buffer = View.get_buffer();
  Buffer->insert(Buffer->end(), " \xe2\x82\xac \xc3\xbc");
  EXPECT_EQ(Editor.Text(), "caf\xe9 ? \xfc");
}

// More lines need more digits, so the left border window holding the line numbers must widen once
// 1200 lines are set.
TEST_F(SourceEditor, MonospaceFontAndLineNumberGutter) {
  auto Font = View.get_style()->get_font();
  EXPECT_NE(std::string(Font.get_family()).find("Courier New"), std::string::npos);
  EXPECT_GT(View.get_border_window_size(Gtk::TEXT_WINDOW_LEFT), 0);
  std::string Many;
  for (int I = 0; I < 1200; ++I)
    Many += "line\r\n";
  int Narrow = View.get_border_window_size(Gtk::TEXT_WINDOW_LEFT);
  Editor.SetText(Many);
  EXPECT_GT(View.get_border_window_size(Gtk::TEXT_WINDOW_LEFT), Narrow);
}

} // namespace
