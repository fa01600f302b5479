// The designer's table editors (composites, definitions, encoder modes)
// against the fake controller, opened from the designer that shows page 1.
// The controller's side of each table is written out here byte by byte.
#pragma once

#include "designerfixture.h"

#include "designer/definitions.h"
#include "designer/editcomposites.h"
#include "designer/encodermodes.h"

namespace test {

// The defaults give an entry at the page origin with unit scales, a 30 by 30 highlight and no
// warning, so a test sets only the fields it checks.
struct TestComposite {
  uint8_t Index = 0, Page = 0;
  int32_t X = 0, Y = 0;
  float XScale = 1, YScale = 1;
  int32_t HighlightX = 30, HighlightY = 30;
  uint32_t WarningId = 0;
  uint8_t MaxWarn = 0;
};

// The 31 bytes of an entry, in wire order.
inline Bytes CompositeRecord(const TestComposite &C) {
  // The count works out to 31 bytes: two U8s, seven 4-byte values (I32, Real and U32) and a final
  // U8.
  return Wire().U8(C.Index).U8(C.Page).I32(C.X).I32(C.Y).Real(C.XScale).Real(C.YScale)
      .I32(C.HighlightX).I32(C.HighlightY).U32(C.WarningId).U8(C.MaxWarn);
}
inline Bytes CompositeGroupsRequest(uint8_t Page) { return Wire().U16(15).U8(Page); }
// The group count comes back as a single byte.
inline Bytes CompositeGroupsReply(uint8_t Groups) { return Wire().U8(Groups); }
inline Bytes CompositePagesRequest(uint8_t Page, uint8_t Group) {
  return Wire().U16(16).U8(Page).U8(Group);
}
inline Bytes CompositePagesReply(const std::vector<TestComposite> &Entries) {
  // The entry count is one byte, so a list of more than 255 entries would wrap. The records follow
  // with no separator.
  Bytes B = Wire().U8(static_cast<uint8_t>(Entries.size()));
  for (const TestComposite &E : Entries)
    B += CompositeRecord(E);
  return B;
}
inline Bytes UpdateCompositeRequest(uint8_t Page, uint8_t Group, const TestComposite &E) {
  // Raw appends the record bytes with no length. Update and add share this layout and differ only
  // in the command number, 17 or 18.
  return Wire().U16(17).U8(Page).U8(Group).Raw(CompositeRecord(E));
}
inline Bytes AddCompositeRequest(uint8_t Page, uint8_t Group, const TestComposite &E) {
  return Wire().U16(18).U8(Page).U8(Group).Raw(CompositeRecord(E));
}
inline Bytes DeleteGroupRequest(uint8_t Page, uint8_t Group) {
  return Wire().U16(19).U8(Page).U8(Group);
}
inline Bytes DeleteCompositeRequest(uint8_t Page, uint8_t Group, uint8_t Entry) {
  return Wire().U16(20).U8(Page).U8(Group).U8(Entry);
}
inline Bytes AddGroupRequest(uint8_t Page) { return Wire().U16(21).U8(Page); }
inline Bytes ChangeCompositeRequest(uint8_t Page, uint8_t Group, uint8_t Index) {
  return Wire().U16(22).U8(Page).U8(Group).U8(Index);
}

struct TestDefinition {
  std::string Name, Definition, Datatype;
};
inline Bytes DefinitionsRequest() { return Wire().U16(29); }
// Unlike the other lists here, the definition count is a 4-byte integer.
inline Bytes DefinitionsReply(const std::vector<TestDefinition> &Definitions) {
  Wire R;
  R.I32(static_cast<int32_t>(Definitions.size()));
  for (const TestDefinition &D : Definitions)
    R.Str(D.Name).Str(D.Definition).Str(D.Datatype);
  return R;
}
inline Bytes UpdateDefinitionRequest(int32_t Index, const TestDefinition &D) {
  // A definition is addressed by its 4-byte index, and all three strings are sent again.
  return Wire().U16(30).I32(Index).Str(D.Name).Str(D.Definition).Str(D.Datatype);
}
inline Bytes DeleteDefinitionRequest(int32_t Index) { return Wire().U16(31).I32(Index); }

struct TestMode {
  uint8_t Index;
  std::string Left, Right, Press;
};
inline Bytes EncoderModesRequest() { return Wire().U16(54); }
inline Bytes EncoderModesReply(const std::vector<TestMode> &Modes) {
  Wire R;
  R.U8(static_cast<uint8_t>(Modes.size()));
  // Each mode carries its own index byte, so indexes need not follow the list order.
  for (const TestMode &M : Modes)
    R.U8(M.Index).Str(M.Left).Str(M.Right).Str(M.Press);
  return R;
}
inline Bytes UpdateModeRequest(const TestMode &M) {
  return Wire().U16(55).U8(M.Index).Str(M.Left).Str(M.Right).Str(M.Press);
}
inline Bytes DeleteModeRequest(uint8_t Mode) { return Wire().U16(56).U8(Mode); }

class EditorsFixture : public DesignerFixture {
protected:
  void SetUp() override {
    DesignerFixture::SetUp();
    // Every test starts with the designer loaded on page 1. The boxes shown during opening are
    // then forgotten, so a test sees only the boxes from its own steps.
    Open(1);
    Messages.clear();
    Seen.clear();
  }

  // The rows of a grid below its titles.
  std::vector<std::vector<std::string>> GridRows(kvx::TStringGrid &Grid) {
    std::vector<std::vector<std::string>> Rows;
    // Row 0 holds the titles, so data rows start at 1.
    for (int R = 1; R < Grid.RowCount(); ++R)
      Rows.push_back(GridRow(Grid, R));
    return Rows;
  }

  // Opens the editor and waits until its editor for Col, Row is open.
  kvx::TCellEditor *OpenEditor(kvx::TStringGrid &Grid, int Col, int Row) {
    Grid.EditCell(Col, Row);
    // Unlike TypeIntoCell this does not assert, so the result is null when no editor opened before
    // PumpUntil gave up.
    PumpUntil([&] { return Grid.Editor() != nullptr; });
    return Grid.Editor();
  }

  // Clicks data row Row of a grid (in column Col) as the mouse does.
  void ClickGridRow(kvx::TStringGrid &Grid, int Row, int Col = 0) {
    // The tree view counts data rows from 0, while grid row 1 is the first data row; Row - 1
    // converts between them.
    ClickTreeRow(Grid.View(), Row - 1, Col);
    // Pumping briefly lets the click's selection handlers run before the test checks the result.
    PumpFor(20);
  }

  TEditCompositesForm &C() { return *EditCompositesForm; }
  TDefinitionsForm &Defs() { return *DefinitionsForm; }
  TEncoderModesForm &Modes() { return *EncoderModesForm; }
};

} // namespace test
