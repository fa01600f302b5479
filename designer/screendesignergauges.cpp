// The gauge list of the selected page and the gauge operations. Most
// operations reload the list afterwards; a move in the list changes the grid
// at once.
#include "screendesigner.h"

#include <cctype>

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/newgauge.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

namespace {

// Columns 0 to 2 of GaugeGrid; columns 3 to 6 hold x, y, w and h and are addressed by number in
// GaugeListDone.
const int IndexCol = 0, TypeCol = 1, NameCol = 2;
// Used as the prompt of the export name query and put in front of the name chosen, so the command
// gets the full path.
const char *const ExportFolder = "c:\\exports\\";

// Casting to unsigned char first matters because std::toupper is undefined for negative char
// values. The result forms the name the grid shows for a newly added gauge.
std::string UpperCase(std::string Text) {
  for (char &C : Text)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text;
}

} // namespace

// Gauges in flight: a reply finds the gauge it was sent for even when the
// list moved since, or learns that the list was reloaded under it.

void TScreenDesigner::RememberGauge(const TKVXCommand &Command, TGaugeRef Ref) {
  // Keyed by the command's address. A second call for the same command replaces the first entry,
  // and the entry stays until TakeGaugeRef removes it.
  FGaugeRefs[&Command] = std::move(Ref);
}

// With no entry the default ref comes back (Page -1, Gauge -1), so ShowsPropertiesOf is false and
// GaugeNameDone restores no name.
TScreenDesigner::TGaugeRef TScreenDesigner::TakeGaugeRef(const TKVXCommand &Command) {
  TGaugeRef Ref;
  auto Found = FGaugeRefs.find(&Command);
  if (Found != FGaugeRefs.end()) {
    Ref = std::move(Found->second);
    FGaugeRefs.erase(Found);
  }
  return Ref;
}

// Exchanges numbers A and B only in refs of Page, including FPropertiesOf. PropertiesGaugeRow is a
// grid row, one above the gauge number: with A=2, B=1, rows 3 and 2 trade.
void TScreenDesigner::GaugesSwapped(int Page, int A, int B) {
  auto Follow = [&](TGaugeRef &Ref) {
    if (Ref.Page != Page)
      return;
    if (Ref.Gauge == A)
      Ref.Gauge = B;
    else if (Ref.Gauge == B)
      Ref.Gauge = A;
  };
  for (auto &Entry : FGaugeRefs)
    Follow(Entry.second);
  Follow(FPropertiesOf);
  if (PropertiesGaugeRow == A + 1)
    PropertiesGaugeRow = B + 1;
  else if (PropertiesGaugeRow == B + 1)
    PropertiesGaugeRow = A + 1;
}

// Refs keep their page but lose their gauge, so late replies neither restore a name nor update
// properties. A PropertiesGaugeRow of -1 makes the next selection of any row fetch properties
// again.
void TScreenDesigner::GaugeNumbersChanged() {
  for (auto &Entry : FGaugeRefs)
    Entry.second.Gauge = -1;
  ClearProperties();
  PropertiesGaugeRow = -1;
}

// The Gauge >= 0 test keeps an invalidated ref from matching an empty FPropertiesOf, since both
// hold -1.
bool TScreenDesigner::ShowsPropertiesOf(const TGaugeRef &Ref) const {
  return Ref.Gauge >= 0 && FPropertiesOf.Gauge == Ref.Gauge && FPropertiesOf.Page == Ref.Page;
}

// Row count 1 keeps only the header row.
void TScreenDesigner::ClearProperties() {
  PropertyGrid.SetRowCount(1);
  FPropertiesOf = TGaugeRef();
}

uint8_t TScreenDesigner::GaugeIndex(int Row) const {
  return kvx::StrToByte(GaugeGrid.Cells(IndexCol, Row));
}

// The list.

void TScreenDesigner::LoadGaugeList(bool SelectPage, bool SelectFirstGauge) {
  // With no page row there is no page to list (the grids went with the connection).
  if (SelectedPageRow < 1 || SelectedPageRow >= PageGrid.RowCount())
    return;
  // The page number is read from column 0 of the selected page row.
  std::unique_ptr<TKVXGetGaugeListCommand> Command = NewCommand<TKVXGetGaugeListCommand>(SelectPage);
  Command->Page = kvx::StrToByte(PageGrid.Cells(0, SelectedPageRow));
  // Kept in a member for GaugeListDone; a second list request sent before the first reply
  // overwrites it.
  ClearPropertiesOnList = SelectPage;
  SendCommand(std::move(Command), [this, SelectFirstGauge] { GaugeListDone(SelectFirstGauge); });
}

// Rebuilds every row from the reply: row I+1 shows gauge I, so 3 gauges give 4 rows whose index
// cells read 0, 1 and 2.
void TScreenDesigner::GaugeListDone(bool SelectFirstGauge) {
  std::unique_ptr<TKVXGetGaugeListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetGaugeListCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to download gauges for selected page", TThen::Disconnect);
    return;
  }
  int Count = Command->Gauges.Count();
  GaugeGrid.SetRowCount(Count + 1);
  for (int I = 0; I < Count; ++I) {
    const TGauge *G = Command->Gauges.GetItem(I);
    int Row = I + 1;
    GaugeGrid.SetCells(IndexCol, Row, std::to_string(I));
    GaugeGrid.SetCells(TypeCol, Row, G->GaugeType);
    GaugeGrid.SetCells(NameCol, Row, G->GaugeName);
    GaugeGrid.SetCells(3, Row, std::to_string(G->x));
    GaugeGrid.SetCells(4, Row, std::to_string(G->y));
    GaugeGrid.SetCells(5, Row, std::to_string(G->w));
    GaugeGrid.SetCells(6, Row, std::to_string(G->h));
  }
  if (ClearPropertiesOnList)
    ClearProperties();
  // Selects row 1 as a click would. With no gauges (row count 1), no command is sent and both move
  // buttons stay off.
  if (SelectFirstGauge)
    GaugeGridSelection(GaugeGrid.Col(), 1);
}

// DoAction is enabled only for a TouchGauge row. Move buttons go on for rows that have a
// neighbour. Properties are fetched when the row differs from PropertiesGaugeRow, or when it is
// the page's only gauge, and never while a move is reselecting (ReloadPropertiesOnSelect false).
void TScreenDesigner::GaugeGridSelection(int, int Row) {
  int Count = GaugeGrid.RowCount();
  if (Count > 1 && Row < Count)
    DoAction->set_sensitive(GaugeGrid.Cells(TypeCol, Row) == "TouchGauge");
  MoveGaugeUpList->set_sensitive(false);
  MoveGaugeDownList->set_sensitive(false);
  if (Row < 1)
    return;
  if (Row > 1)
    MoveGaugeUpList->set_sensitive(true);
  if (Row < Count - 1)
    MoveGaugeDownList->set_sensitive(true);
  // A click on the only gauge of a page asks again.
  if (Count > 1 && Row < Count && (PropertiesGaugeRow != Row || Count == 2) &&
      ReloadPropertiesOnSelect) {
    std::unique_ptr<TKVXGetGaugePropertiesCommand> Command =
        NewCommand<TKVXGetGaugePropertiesCommand>();
    Command->Gauge = GaugeIndex(Row);
    // Page number from the page row: row 3 gives page 2.
    Command->Page = static_cast<uint8_t>(SelectedPageRow - 1);
    TGaugeRef Ref;
    Ref.Page = Command->Page;
    Ref.Gauge = Command->Gauge;
    RememberGauge(*Command, Ref);
    SendCommand(std::move(Command), [this] { GaugePropertiesDone(); });
  }
}

// Rename.

void TScreenDesigner::GaugeGridSelectEditor(int Col, int Row, kvx::TCellEditorChoice &) {
  // The cell's text before the edit, compared in GaugeGridEditingDone and put back if the rename
  // fails.
  SavedGaugeName = GaugeGrid.Cells(Col, Row);
}

// The header row and an unchanged name send nothing. The ref records the controller's CurrentPage
// and the old name for a failure.
void TScreenDesigner::GaugeGridEditingDone() {
  int Row = GaugeGrid.Row();
  if (Row == 0)
    return;
  std::string Name = GaugeGrid.Cells(NameCol, Row);
  if (Name == SavedGaugeName)
    return;
  TGaugeRef Ref;
  Ref.Page = CurrentPage;
  Ref.Gauge = GaugeIndex(Row);
  Ref.Saved = SavedGaugeName;
  std::unique_ptr<TKVXUpdateGaugeNameCommand> Command =
      NewCommand<TKVXUpdateGaugeNameCommand>(CurrentPage, Ref.Gauge, Name);
  RememberGauge(*Command, std::move(Ref));
  SendCommand(std::move(Command), [this] { GaugeNameDone(); });
}

void TScreenDesigner::GaugeNameDone() {
  std::unique_ptr<TKVXUpdateGaugeNameCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateGaugeNameCommand>();
  if (!Command)
    return;
  TGaugeRef Ref = TakeGaugeRef(*Command);
  if (Command->CommandResult()) {
    // On success the grid's current name becomes the baseline for the next edit.
    if (GaugeGrid.Row() > 0)
      SavedGaugeName = GaugeGrid.Cells(NameCol, GaugeGrid.Row());
    return;
  }
  ReplyFailed(*Command, "Unable to update the gauge name");
  // The old name goes back to the gauge it was sent for, wherever the list
  // moved it, and only while that page's list shows it.
  int Row = Ref.Gauge + 1;
  // Gauge g sits on row g+1. The name is restored only if the gauge number survived, its page is
  // the listed page, and the row still exists.
  if (Ref.Gauge >= 0 && Ref.Page == SelectedPageRow - 1 && Row < GaugeGrid.RowCount())
    GaugeGrid.SetCells(NameCol, Row, Ref.Saved);
}

// Add and delete.

void TScreenDesigner::AddGaugeButtonClick() {
  // Cancelling the dialog adds nothing.
  if (AddGaugeForm->ShowModal() != kvx::mrOK)
    return;
  // OK with no type chosen adds nothing.
  int Index = AddGaugeForm->ListBox1.ItemIndex();
  if (Index < 0)
    return;
  // Later replies and list loads use this row as the page whose gauges are shown.
  SelectedPageRow = PageGrid.Row();
  std::string Type = AddGaugeForm->ListBox1.Item(Index);
  SendCommand<TKVXAddNewGaugeCommand>([this] { AddGaugeDone(); }, Type, Type + "1");
}

// Appends a row instead of reloading the list. With 3 rows (header plus gauges 0 and 1), the new
// row 3 gets index 2, and its name is the type in upper case followed by "1".
void TScreenDesigner::AddGaugeDone() {
  std::unique_ptr<TKVXAddNewGaugeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXAddNewGaugeCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to add the new gauge", TThen::Disconnect);
    return;
  }
  int Row = GaugeGrid.RowCount();
  GaugeGrid.SetRowCount(Row + 1);
  GaugeGrid.SetCells(IndexCol, Row, std::to_string(Row - 1));
  GaugeGrid.SetCells(TypeCol, Row, Command->GaugeType);
  GaugeGrid.SetCells(NameCol, Row, UpperCase(Command->GaugeType) + "1");
  Command.reset();
  GaugeGrid.SetRow(Row);
  // The first gauge of a page was selected by the grid itself, silently.
  if (GaugeGrid.RowCount() == 2)
    GaugeGridSelection(GaugeGrid.Col(), 1);
}

// With only the header row there is nothing to delete; otherwise the selected row's index is sent.
void TScreenDesigner::DeleteGaugeButtonClick() {
  if (GaugeGrid.RowCount() <= 1)
    return;
  SendCommand<TKVXDeleteGaugeCommand>([this] { DeleteGaugeDone(); },
                                      GaugeIndex(GaugeGrid.Row()));
}

// A failure disconnects. On success every remembered gauge number is dropped before the list is
// reloaded.
void TScreenDesigner::DeleteGaugeDone() {
  std::unique_ptr<TKVXDeleteGaugeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeleteGaugeCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to delete gauge", TThen::Disconnect);
    return;
  }
  // The deleted gauge's properties go; the rows move up under their numbers.
  GaugeNumbersChanged();
  LoadGaugeList(false);
}

// Duplicate, export and import.

void TScreenDesigner::DuplicateGaugeClick() {
  // Both a page and a gauge row are needed; their zero-based numbers are the rows minus one.
  if (GaugeGrid.Row() < 1 || PageGrid.Row() < 1)
    return;
  SendCommand<TKVXDuplicateGaugeCommand>([this] { DuplicateGaugeDone(); }, PageGrid.Row() - 1,
                                         GaugeGrid.Row() - 1);
}

// The list is reloaded even after a failed duplicate.
void TScreenDesigner::DuplicateGaugeDone() {
  std::unique_ptr<TKVXDuplicateGaugeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDuplicateGaugeCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult())
    ReplyFailed(*Command, "The duplicate command failed.");
  Command.reset();
  GaugeNumbersChanged();
  LoadGaugeList(false);
}

// The name offered is the gauge's name plus ".xmg". A cancelled query sends nothing.
void TScreenDesigner::ExportGaugeClick() {
  int Row = GaugeGrid.Row();
  if (Row < 1)
    return;
  std::string FileName = GaugeGrid.Cells(NameCol, Row) + ".xmg";
  if (!kvx::InputQuery("Export to SD card as", ExportFolder, FileName))
    return;
  SendCommand<TKVXExportGaugeCommand>([this] { ExportGaugeDone(); }, Row - 1,
                                      ExportFolder + FileName);
}

void TScreenDesigner::ExportGaugeDone() {
  std::unique_ptr<TKVXExportGaugeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXExportGaugeCommand>();
  if (!Command)
    return;
  if (Command->CommandResult())
    kvx::ShowMessage("Export to " + Command->FileName + " completed");
  else
    ReplyFailed(*Command, "The export failed!");
}

void TScreenDesigner::ImportGaugeClick() {
  std::string Path;
  if (AskImportPath(Path))
    SendCommand<TKVXImportGaugeCommand>([this] { ImportGaugeDone(); }, Path);
}

// As with duplicate, the numbers are dropped and the list reloaded whatever the result.
void TScreenDesigner::ImportGaugeDone() {
  std::unique_ptr<TKVXImportGaugeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXImportGaugeCommand>();
  if (!Command)
    return;
  if (Command->CommandResult())
    kvx::ShowMessage("Gauge succesfully imported from " + Command->FileName + " on the SD card");
  else
    ReplyFailed(*Command, "The import command failed.");
  Command.reset();
  GaugeNumbersChanged();
  LoadGaugeList(false);
}

// Export needs at least one gauge row.
void TScreenDesigner::GaugeGridMenuPopup() { ExportGauge.set_sensitive(GaugeGrid.RowCount() > 1); }

// Only a single press of button 3 opens the menu. Returning true stops the press from going
// further in GTK.
bool TScreenDesigner::GaugeGridButtonPress(GdkEventButton *Event) {
  if (Event->type != GDK_BUTTON_PRESS || Event->button != 3)
    return false;
  GaugeGridMenuPopup();
  GaugeGridMenu.popup(Event->button, Event->time);
  return true;
}

// Moves in the list: the grid changes at once, the controller follows.

void TScreenDesigner::MoveGaugeUpClick() {
  // Row 1 and the header cannot move up. The command is queued, and then the grid swaps at once:
  // every column is exchanged and the index column rewritten, so indexes stay in row order. For
  // row 3, gauges 2 and 1 trade places.
  int Row = GaugeGrid.Row();
  if (Row <= 1) {
    Memo1.Add("can't move this row up");
    return;
  }
  int Page = PageGrid.Row() - 1;
  SendCommand<TKVXSwapGaugesCommand>([this] { SwapGaugesUpDone(); }, Page, Row - 1, Row - 2);
  for (int Col = 0; Col < GaugeGrid.ColCount(); ++Col) {
    std::string Kept = GaugeGrid.Cells(Col, Row);
    GaugeGrid.SetCells(Col, Row, GaugeGrid.Cells(Col, Row - 1));
    GaugeGrid.SetCells(Col, Row - 1, Kept);
  }
  GaugeGrid.SetCells(IndexCol, Row - 1, std::to_string(Row - 2));
  GaugeGrid.SetCells(IndexCol, Row, std::to_string(Row - 1));
  GaugesSwapped(Page, Row - 1, Row - 2);
  // Selection follows the moved gauge without fetching its properties again; GaugesSwapped already
  // moved the properties' gauge number.
  ReloadPropertiesOnSelect = false;
  GaugeGrid.SetRow(Row - 1);
  ReloadPropertiesOnSelect = true;
}

void TScreenDesigner::MoveGaugeDownClick() {
  int Row = GaugeGrid.Row();
  // The last row cannot move down.
  if (Row >= GaugeGrid.RowCount() - 1) {
    Memo1.Add("can't move this row down");
    return;
  }
  int Page = PageGrid.Row() - 1;
  SendCommand<TKVXSwapGaugesCommand>([this] { SwapGaugesDownDone(); }, Page, Row - 1, Row);
  for (int Col = 0; Col < GaugeGrid.ColCount(); ++Col) {
    std::string Kept = GaugeGrid.Cells(Col, Row);
    GaugeGrid.SetCells(Col, Row, GaugeGrid.Cells(Col, Row + 1));
    GaugeGrid.SetCells(Col, Row + 1, Kept);
  }
  GaugeGrid.SetCells(IndexCol, Row, std::to_string(Row - 1));
  GaugeGrid.SetCells(IndexCol, Row + 1, std::to_string(Row));
  GaugesSwapped(Page, Row - 1, Row);
  ReloadPropertiesOnSelect = false;
  GaugeGrid.SetRow(Row + 1);
  ReloadPropertiesOnSelect = true;
}

// A failure disconnects. The grid is not put back, since it had already swapped.
void TScreenDesigner::SwapGaugesDone() {
  std::unique_ptr<TKVXSwapGaugesCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSwapGaugesCommand>();
  if (Command && !Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to swap the gauges around", TThen::Disconnect);
  }
}

void TScreenDesigner::SwapGaugesUpDone() { SwapGaugesDone(); }

void TScreenDesigner::SwapGaugesDownDone() { SwapGaugesDone(); }

// Nudges on the controller's screen.

int TScreenDesigner::DeltaStep() const {
  // Item 0, and no selection (-1), both give a 1-pixel step.
  switch (DeltaListBox.ItemIndex()) {
  case 1:
    return 5;
  case 2:
    return 10;
  case 3:
    return 50;
  case 4:
    return 100;
  default:
    return 1;
  }
}

// Sent for the selected row on the controller's CurrentPage. The ref lets the reply find the gauge
// even after later list moves.
void TScreenDesigner::SendGaugeDelta(int32_t DeltaX, int32_t DeltaY) {
  TGaugeRef Ref;
  Ref.Page = CurrentPage;
  Ref.Gauge = GaugeIndex(GaugeGrid.Row());
  std::unique_ptr<TKVXSendGaugeDeltaCommand> Command =
      NewCommand<TKVXSendGaugeDeltaCommand>(CurrentPage, Ref.Gauge, DeltaX, DeltaY);
  RememberGauge(*Command, Ref);
  SendCommand(std::move(Command), [this] { GaugeDeltaDone(); });
}

void TScreenDesigner::GaugeDeltaDone() {
  std::unique_ptr<TKVXSendGaugeDeltaCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSendGaugeDeltaCommand>();
  if (!Command)
    return;
  TGaugeRef Ref = TakeGaugeRef(*Command);
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to move the gauge.", TThen::Disconnect);
    return;
  }
  // The new position belongs in the properties of the gauge that moved only.
  if (!ShowsPropertiesOf(Ref))
    return;
  // Finds a property row by its name in column 0 and writes column 2; a name not found leaves the
  // grid unchanged.
  auto Show = [this](const char *Name, int32_t Value) {
    for (int Row = 1; Row < PropertyGrid.RowCount(); ++Row)
      if (PropertyGrid.Cells(0, Row) == Name) {
        PropertyGrid.SetCells(2, Row, std::to_string(Value));
        return;
      }
  };
  Show("GaugeX", Command->NewX);
  Show("GaugeY", Command->NewY);
}

// Touch action and night mode.

void TScreenDesigner::DoActionClick() {
  // Needs a selected page row and gauge row. The gauge number sent is the gauge row minus one.
  if (PageGrid.Row() < 1 || GaugeGrid.Row() < 1)
    return;
  SendCommand<TKVXExecuteScreenTouch>([this] { TouchActionDone(); }, GaugeGrid.Row() - 1);
}

void TScreenDesigner::TouchActionDone() {
  std::unique_ptr<TKVXExecuteScreenTouch> Command =
      CommandThread->TakeCurrentCommand<TKVXExecuteScreenTouch>();
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Unable to execute the touch action");
}

// Every click toggles the controller's night mode; the tick is not sent.
void TScreenDesigner::NightModeClick() {
  // An insensitive check box sends nothing.
  if (!NightMode->get_sensitive())
    return;
  SendCommand<TKVXExecuteTouchActionCommand>([this] { NightModeDone(); }, "NIGHTMODE");
}

void TScreenDesigner::NightModeDone() {
  std::unique_ptr<TKVXExecuteTouchActionCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXExecuteTouchActionCommand>();
  // A failed toggle disconnects.
  if (Command && !Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to toggle night mode", TThen::Disconnect);
  }
}
