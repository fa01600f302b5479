// The property grid of the selected gauge: the editor each row gets, the
// choosers and script editor behind its ellipsis buttons, and the update of
// a changed value, put back when the controller refuses it.
#include "screendesigner.h"

#include <cctype>

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/attrform.h"
#include "designer/colourpicker.h"
#include "designer/mediachooser.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

namespace {

const int NameCol = 0, TypeCol = 1, ValueCol = 2;

std::string UpperCase(std::string Text) {
  for (char &C : Text)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text;
}

bool EndsWith(const std::string &Text, const std::string &End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

bool Contains(const std::string &Text, const char *Part) {
  return Text.find(Part) != std::string::npos;
}

} // namespace

void TScreenDesigner::GaugePropertiesDone() {
  std::unique_ptr<TKVXGetGaugePropertiesCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetGaugePropertiesCommand>();
  if (!Command)
    return;
  TGaugeRef Ref = TakeGaugeRef(*Command);
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to get gauge properties", TThen::Disconnect);
    return;
  }
  // Asked for before the list was reloaded: the number may have named
  // another gauge by the time the controller answered.
  if (Ref.Gauge < 0)
    return;
  int Count = Command->Properties.Count();
  PropertyGrid.SetRowCount(1);
  PropertyGrid.SetRowCount(Count + 1);
  for (int I = 0; I < Count; ++I) {
    const TProperty *P = Command->Properties.GetItem(I);
    PropertyGrid.SetCells(NameCol, I + 1, P->PropertyName);
    PropertyGrid.SetCells(TypeCol, I + 1, P->PropertyType);
    PropertyGrid.SetCells(ValueCol, I + 1, P->PropertyValue);
  }
  FPropertiesOf = Ref;
  // The row of the gauge they belong to, which need not be the selected one
  // when the user clicked on meanwhile.
  int Row = Ref.Gauge + 1;
  PropertiesGaugeRow = Ref.Page == SelectedPageRow - 1 && Row < GaugeGrid.RowCount() ? Row : -1;
}

void TScreenDesigner::PropertyGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &Editor) {
  ++FEditSerial;
  SavedPropertyValue = PropertyGrid.Cells(ValueCol, Row);
  ScriptRow = BooleanRow = ImageRow = FontRow = ColoursRow = AttributeRow = false;
  std::string N = UpperCase(PropertyGrid.Cells(NameCol, Row));
  std::string T = UpperCase(PropertyGrid.Cells(TypeCol, Row));
  if (Contains(N, "ATTRIBUTE")) {
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    AttributeRow = true;
  } else if (Contains(N, "SCRIPT") && Col == ValueCol) {
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    ScriptRow = true;
  } else if (T == "TGAUGEGRADIENTTYPE") {
    Editor.SetPickList("ggNone, ggRadial, ggConical");
  } else if (EndsWith(N, "IMAGEFILE")) {
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    ImageRow = true;
  } else if (EndsWith(N, "JUSTIFICATION")) {
    Editor.SetPickList("LEFT,RIGHT,CENTRE");
  } else if (T == "BOOLEAN") {
    Editor.Kind = kvx::TCellEditorKind::PickList;
    Editor.PickList = {"0=No", "1=Yes"};
    BooleanRow = true;
  } else if (EndsWith(N, "FONT")) {
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    FontRow = true;
  } else if (T == "TLOADAXIS") {
    Editor.SetPickList("loadAxisMAP, loadAxisTPS");
  } else if (N == "COLOURS") {
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    ColoursRow = true;
  }
}

void TScreenDesigner::PropertyGridEditButtonClick() {
  int Row = PropertyGrid.Row();
  if (Row < 1)
    return;
  std::string Value = PropertyGrid.Cells(ValueCol, Row);
  // Replies run while a chooser is up: the choice is taken only while the
  // grid still shows the property it was opened for.
  TGaugeRef Opened = FPropertiesOf;
  std::string Property = PropertyGrid.Cells(NameCol, Row);
  auto Take = [&](const std::string &Chosen) {
    if (!ShowsPropertiesOf(Opened) || PropertyGrid.Row() != Row ||
        PropertyGrid.Cells(NameCol, Row) != Property)
      return;
    PropertyGrid.SetCells(ValueCol, Row, Chosen);
    PropertyGrid.EditingDone();
  };
  if (AttributeRow) {
    if (AttributeForm->ShowModal() == kvx::mrOK)
      Take(AttributeForm->GetSelectedAttribute());
  } else if (ColoursRow) {
    ColourForm->SetColours(Value);
    if (ColourForm->ShowModal() == kvx::mrOK)
      Take(ColourForm->GetColours());
  } else if (ImageRow || FontRow) {
    MediaForm->CurrentName = Value;
    MediaForm->FontMode = FontRow;
    if (FontRow) {
      MediaForm->Mask = "*.ttf";
      MediaForm->Folder = "c:\\fonts";
      MediaForm->SetupForFonts();
    } else {
      MediaForm->Mask = "*.bmp";
      MediaForm->Folder = "c:\\media";
      MediaForm->SetupForImages();
    }
    if (MediaForm->ShowModal() == kvx::mrOK)
      Take(MediaForm->Chosen);
  } else if (!BooleanRow) {
    StartGaugeScriptEdit();
  }
}

void TScreenDesigner::PropertyGridEditingDone() {
  int Row = PropertyGrid.Row();
  if (Row < 1)
    return;
  std::string Value = PropertyGrid.Cells(ValueCol, Row);
  if (Value == SavedPropertyValue && !ScriptRow)
    return;
  // The rows belong to the gauge whose properties arrived last: the edit is
  // sent for that gauge, whichever gauge row is selected by now.
  if (FPropertiesOf.Gauge < 0)
    return;
  if (UpperCase(PropertyGrid.Cells(TypeCol, Row)) == "BOOLEAN") {
    // An emptied Boolean has no value to send; the old one stays.
    if (Value.empty()) {
      PropertyGrid.SetCells(ValueCol, Row, SavedPropertyValue);
      return;
    }
    Value = Value.substr(0, 1);
    PropertyGrid.SetCells(ValueCol, Row, Value);
  }
  std::unique_ptr<TKVXUpdateGaugePropertyCommand> Command =
      NewCommand<TKVXUpdateGaugePropertyCommand>();
  Command->Page = static_cast<uint8_t>(FPropertiesOf.Page);
  Command->Gauge = static_cast<uint8_t>(FPropertiesOf.Gauge);
  Command->PropertyName = PropertyGrid.Cells(NameCol, Row);
  Command->PropertyValue = Value;
  TGaugeRef Ref = FPropertiesOf;
  Ref.Row = Row;
  Ref.Saved = SavedPropertyValue;
  Ref.Property = Command->PropertyName;
  Ref.EditSerial = FEditSerial;
  RememberGauge(*Command, std::move(Ref));
  SendCommand(std::move(Command), [this] { PropertyUpdateDone(); });
}

void TScreenDesigner::PropertyUpdateDone() {
  std::unique_ptr<TKVXUpdateGaugePropertyCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateGaugePropertyCommand>();
  if (!Command)
    return;
  TGaugeRef Ref = TakeGaugeRef(*Command);
  if (Command->CommandResult()) {
    // Unless another editor opened since, the accepted value is the one to keep.
    if (Ref.EditSerial == FEditSerial)
      SavedPropertyValue = Command->PropertyValue;
    Command.reset();
    GaugeGridSelection(GaugeGrid.Col(), GaugeGrid.Row());
    return;
  }
  ReplyFailed(*Command, "Unable to update property");
  // The old value goes back into the property it was sent for, and only
  // while the grid still shows that gauge.
  if (ShowsPropertiesOf(Ref) && Ref.Row < PropertyGrid.RowCount() &&
      PropertyGrid.Cells(NameCol, Ref.Row) == Ref.Property)
    PropertyGrid.SetCells(ValueCol, Ref.Row, Ref.Saved);
}

void TScreenDesigner::DescribeButtonClick() {
  if (PropertyGrid.RowCount() <= 1)
    return;
  for (int Row = 1; Row < PropertyGrid.RowCount(); ++Row) {
    std::string Value = PropertyGrid.Cells(ValueCol, Row);
    if (UpperCase(PropertyGrid.Cells(NameCol, Row)) == "ATTRIBUTE" && !Value.empty()) {
      SendCommand<TKVXDescribeCommand>([this] { DescribeDone(); }, Value);
      return;
    }
  }
  kvx::ShowMessage("Attribute to describe was not found on the current gauge. \r\nSelect a gauge "
                   "with an attribute first or set it to something other than the empty string.");
}

void TScreenDesigner::DescribeDone() {
  std::unique_ptr<TKVXDescribeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDescribeCommand>();
  if (!Command)
    return;
  if (Command->CommandResult())
    Memo1.SetLines(Command->Lines);
  else
    ReplyFailed(*Command, "The describe command failed to execute");
}

void TScreenDesigner::AttributeListDone() {
  std::unique_ptr<TKVXGetAttributeList> Command =
      CommandThread->TakeCurrentCommand<TKVXGetAttributeList>();
  if (!Command)
    return;
  if (Command->CommandResult())
    AttributeForm->SetAttributes(Command->AttributeNames, Command->AttributeDescriptions);
  else
    ReplyFailed(*Command, "The request to get the attribute list failed");
}
