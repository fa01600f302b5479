// The layout window: a local sketch of the designer's current page, one
// rectangle per gauge of its gauge list, placed and sized as the gauge and
// labelled with its name. Rectangles can be dragged about; that changes
// nothing on the controller or in the designer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

// One gauge's rectangle.
class TGaugeShape : public Gtk::DrawingArea {
public:
  explicit TGaugeShape(std::string Label) : Label(std::move(Label)) {}
  std::string Label;
  int Left = 0, Top = 0;
};

class TLayoutForm : public kvx::TForm {
public:
  TLayoutForm();
  ~TLayoutForm() override;

  // The rectangles of the last showing, in gauge order.
  std::vector<std::unique_ptr<TGaugeShape>> Shapes;
  bool Dragging = false;
  // Where in the rectangle the drag began.
  int DragStartX = 0, DragStartY = 0;

  Gtk::EventBox *Background;
  Gtk::Fixed *Canvas;

protected:
  // Rebuilds the rectangles from the designer's gauge grid.
  void FormShow() override;

private:
  void ClearShapes();
  bool GaugeMouseDown(GdkEventButton *Event);
  bool GaugeMouseMove(GdkEventMotion *Event, TGaugeShape &Shape);
  bool GaugeMouseUp(GdkEventButton *Event);
  bool GaugePaint(GdkEventExpose *Event, TGaugeShape &Shape);
};

extern TLayoutForm *LayoutForm;
