// The layout window: one rectangle per gauge of the designer's current page,
// dragged with the mouse.
#include <gtest/gtest.h>

#include "chooserfixture.h"
#include "designerfixture.h"
#include "designer/layout.h"

namespace {

class LayoutWindow : public test::DesignerFixture {
protected:
  // Opens the designer on page 1 showing Gauges.
  void OpenWith(const std::vector<test::TestGauge> &Gauges) {
    Start();
    Connect();
    ScriptLoad(1, test::SmallPageSet(), Gauges);
    ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
    ExpectSent(LoadRequests(1));
  }
  TLayoutForm &L() { return *LayoutForm; }
  // Shows the layout window and waits until its rectangles are laid out.
  void ShowLayout() {
    L().Show();
    ASSERT_TRUE(test::PumpUntil([&] {
      for (auto &S : L().Shapes) {
        int Width = 0, Height = 0;
        S->get_size_request(Width, Height);
        if (!S->get_realized() || S->get_allocation().get_width() != Width)
          return false;
      }
      return L().Window().get_realized();
    }));
    test::PumpFor(50);
  }
  // Where a rectangle is on the window, as laid out: x, y, w, h.
  std::vector<int> Placed(TGaugeShape &S) {
    test::PumpUntil([&] {
      Gtk::Allocation A = S.get_allocation();
      return A.get_x() == S.Left && A.get_y() == S.Top;
    }, 1000);
    Gtk::Allocation A = S.get_allocation();
    return {A.get_x(), A.get_y(), A.get_width(), A.get_height()};
  }
  std::vector<test::TestGauge> ThreeGauges() {
    return {{"NeedleGauge", "MY GAUGE 1", 10, 20, 200, 150},
            {"ValueGauge", "boost", 300, 40, 120, 60},
            {"BarGauge", " oil temp ", 50, 260, 400, 50}};
  }
};

TEST_F(LayoutWindow, OneLabelledRectanglePerGauge) {
  OpenWith(ThreeGauges());
  EXPECT_EQ(L().Caption(), "Layout");
  EXPECT_FALSE(L().Visible()); // created at start, shown by nothing
  for (int Showing = 0; Showing < 2; ++Showing) {
    SCOPED_TRACE(Showing);
    ShowLayout();
    ASSERT_EQ(L().Shapes.size(), 3u);
    EXPECT_EQ(L().Canvas->get_children().size(), 3u);
    EXPECT_EQ(L().Shapes[0]->Label, "MYGAUGE1");
    EXPECT_EQ(L().Shapes[1]->Label, "boost");
    EXPECT_EQ(L().Shapes[2]->Label, "oiltemp");
    EXPECT_EQ(Placed(*L().Shapes[0]), (std::vector<int>{10, 20, 200, 150}));
    EXPECT_EQ(Placed(*L().Shapes[1]), (std::vector<int>{300, 40, 120, 60}));
    EXPECT_EQ(Placed(*L().Shapes[2]), (std::vector<int>{50, 260, 400, 50}));
    L().Close();
  }
  // The painted rectangle: a black edge, white inside, the label from (5, 5).
  ShowLayout();
  TGaugeShape &S = *L().Shapes[0];
  // Painted again into a pixmap of its own: the screen may show another test
  // program's window over it.
  Glib::RefPtr<Gdk::Drawable> Painted = Glib::wrap(gtk_widget_get_snapshot(S.Gtk::Widget::gobj(), nullptr));
  ASSERT_TRUE(Painted);
  Glib::RefPtr<Gdk::Pixbuf> Shot =
      Gdk::Pixbuf::create(Painted, 0, 0, S.get_width(), S.get_height());
  ASSERT_TRUE(Shot);
  auto Pixel = [&](int X, int Y) {
    const guint8 *P = Shot->get_pixels() + Y * Shot->get_rowstride() + X * Shot->get_n_channels();
    return (P[0] + P[1] + P[2]) / 3;
  };
  EXPECT_LT(Pixel(0, 0), 64);
  EXPECT_LT(Pixel(199, 149), 64);
  EXPECT_GT(Pixel(150, 100), 192);
  int Dark = 0;
  for (int Y = 5; Y < 25; ++Y)
    for (int X = 5; X < 90; ++X)
      Dark += Pixel(X, Y) < 128;
  EXPECT_GT(Dark, 20) << "no label drawn";
  for (int Y = 1; Y < 5; ++Y) // nothing of the label above its corner, inside the edge
    for (int X = 2; X < 90; ++X)
      EXPECT_GT(Pixel(X, Y), 128) << X << "," << Y;
}

TEST_F(LayoutWindow, EmptyGaugeListShowsNoRectangle) {
  OpenWith({});
  ShowLayout();
  EXPECT_TRUE(L().Shapes.empty());
  EXPECT_TRUE(L().Canvas->get_children().empty());
}

TEST_F(LayoutWindow, DragMovesTheRectangleAndEndsOnReleaseAnywhere) {
  OpenWith(ThreeGauges());
  ShowLayout();
  TGaugeShape &First = *L().Shapes[0];
  TGaugeShape &Second = *L().Shapes[1];
  // Pressed at 10, 10 inside; the pointer moved to 30, 25 inside: moved by 20, 15.
  test::SendButton(First, GDK_BUTTON_PRESS, 1, 10, 10);
  EXPECT_TRUE(L().Dragging);
  test::SendMotion(First, 30, 25, GDK_BUTTON1_MASK);
  EXPECT_EQ(Placed(First), (std::vector<int>{30, 35, 200, 150}));
  // Released beyond the rectangle's edges (the press's grab delivers it there).
  test::SendButton(First, GDK_BUTTON_RELEASE, 1, -40, 400);
  EXPECT_FALSE(L().Dragging);
  test::SendMotion(Second, 50, 30);
  test::SendMotion(First, 80, 80);
  EXPECT_EQ(Placed(Second), (std::vector<int>{300, 40, 120, 60}));
  EXPECT_EQ(Placed(First), (std::vector<int>{30, 35, 200, 150}));

  // Released over the window beside every rectangle.
  test::SendButton(Second, GDK_BUTTON_PRESS, 1, 5, 5);
  test::SendMotion(Second, 15, 5, GDK_BUTTON1_MASK);
  EXPECT_EQ(Placed(Second), (std::vector<int>{310, 40, 120, 60}));
  test::SendButton(*L().Background, GDK_BUTTON_RELEASE, 1, 700, 450);
  EXPECT_FALSE(L().Dragging);
  test::SendMotion(Second, 60, 50);
  EXPECT_EQ(Placed(Second), (std::vector<int>{310, 40, 120, 60}));

  // The right button drags nothing.
  TGaugeShape &Third = *L().Shapes[2];
  test::SendButton(Third, GDK_BUTTON_PRESS, 3, 5, 5);
  test::SendMotion(Third, 40, 20, GDK_BUTTON3_MASK);
  test::SendButton(Third, GDK_BUTTON_RELEASE, 3, 40, 20);
  EXPECT_EQ(Placed(Third), (std::vector<int>{50, 260, 400, 50}));

  // Nothing went to the controller, and the designer's gauge list is as it was.
  ExpectNothingSent();
  EXPECT_EQ(D().GaugeGrid.Cells(3, 1), "10");
  EXPECT_EQ(D().GaugeGrid.Cells(4, 1), "20");
}

TEST_F(LayoutWindow, Screenshot) {
  std::string Shots = test::ScreenshotDir();
  if (Shots.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  OpenWith(ThreeGauges());
  L().Window().move(0, 0);
  ShowLayout();
  EXPECT_TRUE(test::SaveScreenshot(Shots + "/layout.png"));
}

} // namespace
