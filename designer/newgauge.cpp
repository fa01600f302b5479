/*
 * Builds the add-gauge dialog: a fixed list of gauge type names. OK or a double click closes it
 * with OK, and the second button closes it with Cancel.
 */
#include "newgauge.h"

TAddGaugeForm *AddGaugeForm = nullptr;

TAddGaugeForm::TAddGaugeForm()
    : kvx::TForm("AddGaugeForm"), ListBox1(*Find<Gtk::TreeView>("ListBox1")),
      OKButton(Find<Gtk::Button>("OKButton")), Button2(Find<Gtk::Button>("Button2")) {
  ListBox1.SetItems({"NeedleGauge", "ValueGauge", "StaticStringGauge", "DynamicStringGauge",
                     "BooleanGauge", "VerticalGauge", "HorizontalGauge", "BitmapGauge",
                     "TouchGauge", "RectangleGauge", "XYGauge", "ChartGauge", "MapGauge",
                     "HorizontalAxisGauge", "VerticalAxisGauge", "GridGauge", "PerformanceGauge",
                     "StopwatchGauge", "TimeDateGauge"});
  // No type is selected until the user picks one.
  ListBox1.SetItemIndex(-1);
  ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
  OKButton->signal_clicked().connect([this] { SetModalResult(kvx::mrOK); });
  Button2->signal_clicked().connect([this] { SetModalResult(kvx::mrCancel); });
}

TAddGaugeForm::~TAddGaugeForm() = default;
