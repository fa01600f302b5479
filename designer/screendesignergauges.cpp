// The gauge side of the designer as far as the page operations need it: the
// gauge list of the selected page. Gauge selection, the property grid and
// the attribute list are the gauge operations' own and do nothing yet.
#include "screendesigner.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

void TScreenDesigner::LoadGaugeList(bool SelectPage) {
  std::unique_ptr<TKVXGetGaugeListCommand> Command = NewCommand<TKVXGetGaugeListCommand>(SelectPage);
  Command->Page = static_cast<uint8_t>(kvx::StrToInt(PageGrid.Cells(0, SelectedPageRow)));
  ClearPropertiesOnList = SelectPage;
  SendCommand(std::move(Command), [this] { GaugeListDone(); });
}

void TScreenDesigner::GaugeListDone() {
  std::unique_ptr<TKVXGetGaugeListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetGaugeListCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    kvx::ShowMessage("Unable to download gauges for selected page");
    MainForm->DisconnectButtonClick();
    return;
  }
  int Count = Command->Gauges.Count();
  GaugeGrid.SetRowCount(Count + 1);
  for (int I = 0; I < Count; ++I) {
    const TGauge *G = Command->Gauges.GetItem(I);
    int Row = I + 1;
    GaugeGrid.SetCells(0, Row, std::to_string(I));
    GaugeGrid.SetCells(1, Row, G->GaugeType);
    GaugeGrid.SetCells(2, Row, G->GaugeName);
    GaugeGrid.SetCells(3, Row, std::to_string(G->x));
    GaugeGrid.SetCells(4, Row, std::to_string(G->y));
    GaugeGrid.SetCells(5, Row, std::to_string(G->w));
    GaugeGrid.SetCells(6, Row, std::to_string(G->h));
  }
  if (ClearPropertiesOnList)
    PropertyGrid.SetRowCount(1);
}

void TScreenDesigner::GaugeGridSelection(int, int) {}

void TScreenDesigner::AttributeListDone() {
  std::unique_ptr<TKVXGetAttributeList> Command =
      CommandThread->TakeCurrentCommand<TKVXGetAttributeList>();
}

void TScreenDesigner::PropertyGridEditingDone() {}
