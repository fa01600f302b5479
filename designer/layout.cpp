#include "layout.h"

#include <algorithm>

#include "designer/screendesigner.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/textcodec.h"

TLayoutForm *LayoutForm = nullptr;

TLayoutForm::TLayoutForm()
    : kvx::TForm("LayoutForm"), Background(Find<Gtk::EventBox>("Background")),
      Canvas(Find<Gtk::Fixed>("Canvas")) {
  // A button let go off every rectangle still ends the drag.
  Background->add_events(Gdk::BUTTON_RELEASE_MASK);
  Background->signal_button_release_event().connect(sigc::mem_fun(*this, &TLayoutForm::GaugeMouseUp));
}

TLayoutForm::~TLayoutForm() { ClearShapes(); }

void TLayoutForm::ClearShapes() {
  for (auto &Shape : Shapes)
    Canvas->remove(*Shape);
  Shapes.clear();
  Dragging = false;
}

void TLayoutForm::FormShow() {
  ClearShapes();
  kvx::TStringGrid &Grid = ScreenDesigner->GaugeGrid;
  try {
    for (int Row = 1; Row < Grid.RowCount(); ++Row) {
      std::string Name = Grid.Cells(2, Row);
      Name.erase(std::remove(Name.begin(), Name.end(), ' '), Name.end());
      auto Shape = std::make_unique<TGaugeShape>(Name);
      Shape->Left = kvx::StrToInt(Grid.Cells(3, Row));
      Shape->Top = kvx::StrToInt(Grid.Cells(4, Row));
      int Width = kvx::StrToInt(Grid.Cells(5, Row));
      int Height = kvx::StrToInt(Grid.Cells(6, Row));
      Shape->set_size_request(std::max(Width, 0), std::max(Height, 0));
      Shape->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                        Gdk::POINTER_MOTION_MASK);
      TGaugeShape &S = *Shape;
      S.signal_button_press_event().connect(sigc::mem_fun(*this, &TLayoutForm::GaugeMouseDown));
      S.signal_motion_notify_event().connect(
          [this, &S](GdkEventMotion *E) { return GaugeMouseMove(E, S); });
      S.signal_button_release_event().connect(sigc::mem_fun(*this, &TLayoutForm::GaugeMouseUp));
      // The press's pointer grab taken away ends the drag as a release does.
      S.signal_grab_broken_event().connect([this](GdkEventGrabBroken *) {
        Dragging = false;
        return false;
      });
      S.signal_expose_event().connect([this, &S](GdkEventExpose *E) { return GaugePaint(E, S); });
      Canvas->put(S, S.Left, S.Top);
      S.show();
      Shapes.push_back(std::move(Shape));
    }
  } catch (const kvx::EConvertError &) {
    // Reported as any handler's error; the rectangles built so far stay.
    kvx::ShowException(std::current_exception());
  }
}

bool TLayoutForm::GaugeMouseDown(GdkEventButton *Event) {
  if (Event->type != GDK_BUTTON_PRESS || Event->button != 1)
    return false;
  DragStartX = static_cast<int>(Event->x);
  DragStartY = static_cast<int>(Event->y);
  Dragging = true;
  return true;
}

bool TLayoutForm::GaugeMouseMove(GdkEventMotion *Event, TGaugeShape &Shape) {
  if (!Dragging)
    return false;
  Shape.Left += static_cast<int>(Event->x) - DragStartX;
  Shape.Top += static_cast<int>(Event->y) - DragStartY;
  Canvas->move(Shape, Shape.Left, Shape.Top);
  return true;
}

bool TLayoutForm::GaugeMouseUp(GdkEventButton *) {
  // Wherever the pointer is: the rectangle that took the press gets the
  // release even off its edges, and the window gets one let go beside them.
  Dragging = false;
  return false;
}

bool TLayoutForm::GaugePaint(GdkEventExpose *, TGaugeShape &Shape) {
  Glib::RefPtr<Gdk::Window> Drawable = Shape.get_window();
  if (!Drawable)
    return false;
  Cairo::RefPtr<Cairo::Context> Cr = Drawable->create_cairo_context();
  Gtk::Allocation A = Shape.get_allocation();
  // The plain rectangle: white inside a one-pixel black edge.
  Cr->set_source_rgb(1, 1, 1);
  Cr->paint();
  Cr->set_source_rgb(0, 0, 0);
  Cr->set_line_width(1);
  Cr->rectangle(0.5, 0.5, std::max(A.get_width() - 1, 0), std::max(A.get_height() - 1, 0));
  Cr->stroke();
  Glib::RefPtr<Pango::Layout> Text = Shape.create_pango_layout(kvx::DisplayText(Shape.Label));
  Cr->move_to(5, 5);
  Text->show_in_cairo_context(Cr);
  return true;
}
