// The designer opened on page 1 of the small page set, whose two gauges are
// listed: the gauge and property operations are driven from there.
#pragma once

#include "designerfixture.h"

#include "designer/newgauge.h"

namespace test {

struct TestProperty {
  std::string Name, Type, Value;
};

// Requests, as the controller reads them.
inline Bytes PropertiesRequest(uint8_t Page, uint8_t Gauge) {
  return Wire().U16(5).U8(Page).U8(Gauge);
}
inline Bytes UpdatePropertyRequest(uint8_t Page, uint8_t Gauge, const std::string &Name,
                                   const std::string &Value) {
  return Wire().U16(6).U8(Page).U8(Gauge).Str(Name).Str(Value);
}
inline Bytes AddGaugeRequest(const std::string &Type, const std::string &Name) {
  return Wire().U16(11).Str(Type).Str(Name);
}
inline Bytes DeleteGaugeRequest(uint8_t Gauge) { return Wire().U16(12).U8(Gauge); }
inline Bytes RenameGaugeRequest(uint8_t Page, uint8_t Gauge, const std::string &Name) {
  return Wire().U16(25).U8(Page).U8(Gauge).Str(Name);
}
inline Bytes DeltaRequest(uint8_t Page, uint8_t Gauge, int32_t X, int32_t Y) {
  return Wire().U16(34).U8(Page).U8(Gauge).I32(X).I32(Y);
}
inline Bytes SwapGaugesRequest(uint8_t Page, uint8_t A, uint8_t B) {
  return Wire().U16(44).U8(Page).U8(A).U8(B);
}
inline Bytes DuplicateGaugeRequest(uint8_t Gauge) { return Wire().U16(45).U8(Gauge); }
inline Bytes ExportGaugeRequest(uint8_t Gauge, const std::string &File) {
  return Wire().U16(39).U8(Gauge).Str(File);
}
inline Bytes ImportGaugeRequest(const std::string &File) { return Wire().U16(40).Str(File); }
inline Bytes ScreenTouchRequest(uint8_t Gauge) { return Wire().U16(48).U8(Gauge); }
inline Bytes TouchActionRequest(const std::string &Action) { return Wire().U16(10).Str(Action); }
inline Bytes DescribeRequest(const std::string &Attribute) {
  return Wire().U16(59).Str(Attribute);
}

// Replies.
inline Bytes PropertiesReply(const std::vector<TestProperty> &Properties) {
  Wire R;
  R.U8(static_cast<uint8_t>(Properties.size()));
  for (const TestProperty &P : Properties)
    R.U8(0).Str(P.Name).Str(P.Type).Str(P.Value);
  return R;
}
inline Bytes DeltaReply(int32_t X, int32_t Y) { return Wire().I32(X).I32(Y).U8(0); }
inline Bytes DescribeReply(const std::vector<std::string> &Lines, uint8_t Status = 0) {
  Wire R;
  for (const std::string &L : Lines)
    R.Str(L);
  return R.Str("<END>").U8(Status);
}

// The properties of the rpm needle (gauge 0 of page 1) and of the boost value (gauge 1).
inline std::vector<TestProperty> NeedleProperties() {
  return {{"GaugeX", "Integer", "10"},      {"GaugeY", "Integer", "20"},
          {"Caption", "String", "Engine"},  {"Attribute", "String", "RPM"},
          {"Visible", "Boolean", "1"},      {"TextJustification", "String", "LEFT"},
          {"ActionScript", "String", "touch.pas"}, {"gaugex", "Integer", "10"}};
}
inline std::vector<TestProperty> BoostProperties() {
  return {{"GaugeX", "Integer", "300"}, {"GaugeY", "Integer", "20"},
          {"Caption", "String", "Boost"}, {"Attribute", "String", "MAP"}};
}

class GaugeFixture : public DesignerFixture {
protected:
  void SetUp() override {
    DesignerFixture::SetUp();
    Open(1);
    Messages.clear();
    Seen.clear();
  }

  // Clicks gauge row Row (1-based) in its Index column, as a user does.
  void ClickGaugeRow(int Row) {
    test::ClickTreeRow(D().GaugeGrid.View(), Row - 1);
    PumpFor(20);
  }
  // Clicks gauge row Row of page 1 and waits for its properties.
  void SelectGauge(int Row, const std::vector<TestProperty> &Properties) {
    Peer.On(PropertiesRequest(1, static_cast<uint8_t>(Row - 1)), PropertiesReply(Properties));
    ClickGaugeRow(Row);
    ExpectSent(PropertiesRequest(1, static_cast<uint8_t>(Row - 1)));
  }
  // Opens the gauge menu with a right click, as a user does.
  void OpenGaugeMenu() {
    test::RightPressTreeView(D().GaugeGrid.View());
    PumpFor(20);
  }
  // Chooses Item from the gauge menu; false when it is disabled.
  bool ChooseFromGaugeMenu(Gtk::MenuItem &Item) {
    OpenGaugeMenu();
    bool Enabled = Item.is_sensitive();
    if (Enabled)
      Item.activate();
    D().GaugeGridMenu.popdown();
    return Enabled;
  }

  // The row of PropertyGrid named Name, 0 when there is none.
  int PropertyRow(const std::string &Name) {
    for (int Row = 1; Row < D().PropertyGrid.RowCount(); ++Row)
      if (D().PropertyGrid.Cells(0, Row) == Name)
        return Row;
    return 0;
  }
  std::string PropertyValue(const std::string &Name) {
    int Row = PropertyRow(Name);
    return Row ? D().PropertyGrid.Cells(2, Row) : "<none>";
  }
  // Opens the editor on the Value cell of the property Name.
  kvx::TCellEditor *EditProperty(const std::string &Name, int Col = 2) {
    int Row = PropertyRow(Name);
    EXPECT_GT(Row, 0) << Name;
    D().PropertyGrid.EditCell(Col, Row);
    PumpUntil([&] { return D().PropertyGrid.Editor() != nullptr; });
    return D().PropertyGrid.Editor();
  }
  // The texts of the message boxes shown, without the questions.
  std::vector<std::string> Shown() {
    std::vector<std::string> Texts;
    for (const kvx::TDialogRequest &R : Seen)
      if (R.Kind == kvx::TDialogKind::Message)
        Texts.push_back(R.Text);
    return Texts;
  }
  std::vector<std::string> GaugeNames() {
    std::vector<std::string> Names;
    for (int Row = 1; Row < D().GaugeGrid.RowCount(); ++Row)
      Names.push_back(D().GaugeGrid.Cells(2, Row));
    return Names;
  }
};

} // namespace test
