/*
 * Drives kvx::TListBox over a Gtk::TreeView and kvx::TMemo over a Gtk::TextView inside the real
 * toolkit. The list fixture records ItemIndex at every OnSelectionChange, so each test can tell
 * which changes were reported. The memo tests check lines, the caret position and how many buffer
 * inserts a batch costs.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/listbox.h"
#include "platform/memo.h"
#include "support/guitest.h"

namespace {

class ListBox : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::InitToolkit(); }
  // The handler is set before SetItems, and filling the list reports nothing, as ItemsAndEditing
  // confirms with an empty Changes.
  ListBox() : List(View) {
    Window.add(View);
    Window.set_default_size(200, 200);
    List.OnSelectionChange = [this] { Changes.push_back(List.ItemIndex()); };
    List.SetItems({"1 pixel", "5 pixels", "10 pixels"});
    Window.show_all();
    test::PumpFor(30);
  }
  Gtk::Window Window;
  Gtk::TreeView View;
  kvx::TListBox List;
  std::vector<int> Changes;
};

// From {1, 5, 10}: Insert gives {1, 2, 5, 10}, Add appends 100, Delete(0) drops the first item and
// Exchange swaps the first two; index 4 is then past the end.
TEST_F(ListBox, ItemsAndEditing) {
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.ItemIndex(), -1);
  List.Insert(1, "2 pixels");
  List.Add("100 pixels");
  List.Delete(0);
  List.Exchange(0, 1);
  std::vector<std::string> Want = {"5 pixels", "2 pixels", "10 pixels", "100 pixels"};
  EXPECT_EQ(List.Items(), Want);
  EXPECT_THROW(List.Item(4), std::out_of_range);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_TRUE(Changes.empty());
}

// Setting the index already held reports nothing, and 7, past the end, leaves nothing selected
// without a second report.
TEST_F(ListBox, ItemIndexFromCodeReportsChangesOnly) {
  List.SetItemIndex(1);
  List.SetItemIndex(1);
  List.SetItemIndex(-1);
  List.SetItemIndex(7); // no such item: nothing selected
  std::vector<int> Want = {1, -1};
  EXPECT_EQ(Changes, Want);
  EXPECT_EQ(List.ItemIndex(), -1);
}

// A double click also counts as two clicks, so one single click and one double click give three.
TEST_F(ListBox, ClicksAndDoubleClicks) {
  int Clicks = 0, Doubles = 0;
  List.OnClick = [&] { ++Clicks; };
  List.OnDblClick = [&] { ++Doubles; };
  test::ClickTreeRow(View, 2);
  EXPECT_EQ(List.ItemIndex(), 2);
  EXPECT_EQ(Changes, std::vector<int>{2});
  test::ClickTreeRow(View, 0, 0, true);
  EXPECT_EQ(List.ItemIndex(), 0);
  EXPECT_EQ(Doubles, 1);
  EXPECT_EQ(Clicks, 3);
}

TEST_F(ListBox, KeepsTheBytesItWasGiven) {
  List.Add("Gr\xfc\xdf");
  EXPECT_EQ(List.Item(3), "Gr\xfc\xdf");
}

class Memo : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::InitToolkit(); }
  Gtk::TextView View;
  kvx::TMemo Log{View};
};

TEST_F(Memo, LinesAddClearAndCaretAtTheEnd) {
  EXPECT_EQ(Log.Count(), 0);
  Log.Add("");
  Log.Add("There are 3 pages in the controller.");
  Log.Add("can't move this row up");
  EXPECT_EQ(Log.Count(), 3);
  EXPECT_EQ(Log.Line(0), "");
  EXPECT_EQ(Log.Line(2), "can't move this row up");
  EXPECT_EQ(Log.Text(), "\nThere are 3 pages in the controller.\ncan't move this row up");
  auto Buffer = View.get_buffer();
  EXPECT_EQ(Buffer->get_insert()->get_iter().get_offset(), Buffer->end().get_offset());
  Log.SetLines({"a", "b"});
  EXPECT_EQ(Log.Text(), "a\nb");
  Log.Clear();
  EXPECT_EQ(Log.Count(), 0);
  Log.SetText("one\ntwo");
  EXPECT_EQ(Log.Count(), 2);
}

// Each NUL comes back as the three-byte sequence in the expected text, and the rest of the line is
// kept.
TEST_F(Memo, LinesWithNulBytesAreShownNotDropped) {
  Log.Add(std::string("pump\0 on", 8));
  Log.Add(std::string("\xff\0", 2));
  EXPECT_EQ(Log.Text(), "pump\xe2\x90\x80 on\n\xc3\xbf\xe2\x90\x80");
}

// An empty batch inserts nothing; each non-empty batch is one insert, however many lines it holds.
TEST_F(Memo, SeveralLinesGoInWithOneInsertAndTheCaretAtTheEnd) {
  int Inserts = 0;
  auto Buffer = View.get_buffer();
  Buffer->signal_insert().connect(
      [&](const Gtk::TextBuffer::iterator &, const Glib::ustring &, int) { ++Inserts; });
  Log.AddLines({});
  EXPECT_EQ(Log.Count(), 0);
  Log.AddLines({"", "first"});
  Log.AddLines({"Gr\xfc\xdf", "last"});
  EXPECT_EQ(Inserts, 2);
  EXPECT_EQ(Log.Count(), 4);
  EXPECT_EQ(Log.Text(), "\nfirst\nGr\xc3\xbc\xc3\x9f\nlast");
  EXPECT_TRUE(Buffer->get_iter_at_mark(Buffer->get_insert()).is_end());
}

} // namespace
