// The page list and the page operations. Most operations reload the whole
// list afterwards; the moves and the flag toggles change the grid at once.
#include "screendesigner.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/editcomposites.h"
#include "platform/dialogs.h"
#include "platform/textcodec.h"
#include "protocol/cmdthread.h"

namespace {

// Column indices of the page grid. Row 0 holds the titles, so zero-based page N sits on grid row N
// + 1; for example, page 0 is row 1.
const int PageCol = 0, NameCol = 1, ScriptCol = 2, CarouselCol = 3, PassThroughCol = 4;
// Folder on the controller's SD card that the export and import paths are built in. The typed file
// name is appended to it directly.
const char *const ExportFolder = "c:\\exports\\";

// Turns the refusal code of a failed delete into the reason appended to "Unable to delete the
// page: ". Any code other than 1, 2 or 3 gives an empty reason, so the message ends at the colon.
std::string DeleteRefusal(uint8_t Result) {
  switch (Result) {
  case 1:
    return "You can only delete the last page";
  case 2:
    return "Page is a composite of another page";
  case 3:
    return "You can't delete the always page";
  default:
    return "";
  }
}

} // namespace

// Each page row carries a TPageRow record holding the stored name and the startup flag. Every
// caller here tests the result for null before using it.
TScreenDesigner::TPageRow *TScreenDesigner::PageRowInfo(int Row) const {
  return PageGrid.Objects<TPageRow>(Row);
}

// Reads the name from the row's record, not from the cell, so the "*" startup marker shown in the
// cell never becomes part of a name. A row without a record gives an empty name.
std::string TScreenDesigner::PageName(int Row) const {
  const TPageRow *Info = PageRowInfo(Row);
  return Info ? Info->Name : "";
}

// The Name cell is rebuilt from the record: the startup page "Main" shows as "*Main", and any
// other page shows its bare name.
void TScreenDesigner::ShowPageName(int Row) {
  const TPageRow *Info = PageRowInfo(Row);
  if (Info)
    PageGrid.SetCells(NameCol, Row, (Info->Startup ? "*" : "") + Info->Name);
}

// The editor of a Name cell showed the real name: what was typed is the new one.
void TScreenDesigner::TakeTypedPageName(int Row) {
  TPageRow *Info = PageRowInfo(Row);
  if (!Info)
    return;
  // The typed display text is turned back into the stored form by kvx::BytesFromDisplay, which is
  // also given the previous name. Redrawing the cell afterwards puts the startup marker back.
  Info->Name = kvx::BytesFromDisplay(PageGrid.Cells(NameCol, Row), Info->Name);
  ShowPageName(Row);
}

void TScreenDesigner::LoadPageList() {
  // The reply is handled by PageListDone, which rebuilds the whole grid.
  SendCommand<TKVXGetPageListCommand>([this] { PageListDone(); });
}

void TScreenDesigner::PageListDone() {
  std::unique_ptr<TKVXGetPageListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetPageListCommand>();
  if (!Command)
    return;
  // The row selected before the reload. The selection handler runs afterwards only if the reload
  // left a different row selected.
  int Before = PageGrid.Row();
  if (Command->CommandResult()) {
    Memo1.Add("There are " + std::to_string(Command->PageCount) + " pages in the controller.");
    PageWidth = Command->PageWidth;
    PageHeight = Command->PageHeight;
    GlobalScript = Command->GlobalScript;
    StartupScript = Command->StartupScript;
    DataRowScript = Command->DataRowScript;
    EngineMapsGroup = Command->EngineMapsGroup;
    // Shrinking to the title row first empties every old page row. The grid then grows to one row
    // per page; for example, 5 pages give rows 1 to 5 under the titles.
    PageGrid.SetRowCount(1);
    PageGrid.SetRowCount(Command->PageCount + 1);
    for (int I = 0; I < Command->PageCount; ++I) {
      int Row = I + 1;
      auto Info = std::make_unique<TPageRow>();
      Info->Name = Command->PageNames.at(I);
      // Only the row whose index equals StartupPage gets the flag, so at most one page shows the
      // "*" marker.
      Info->Startup = I == Command->StartupPage;
      PageGrid.SetObjects(Row, std::move(Info));
      // The page column shows the zero-based page number, one less than the row.
      PageGrid.SetCells(PageCol, Row, std::to_string(I));
      ShowPageName(Row);
      PageGrid.SetCells(ScriptCol, Row, Command->PageScripts.at(I));
      PageGrid.SetCells(CarouselCol, Row, Command->PageCarousels.at(I));
      PageGrid.SetCells(PassThroughCol, Row, Command->PagePassThroughs.at(I));
    }
  } else {
    // The grids go with the connection: no page is selected on them.
    ReplyFailed(*Command, "", TThen::Disconnect);
    return;
  }
  // The reply is released before the selection work below, which can queue further commands.
  Command.reset();
  // With no page row nothing is selected, and no page number is taken from the titles.
  if (PageGrid.RowCount() <= 1)
    return;
  // ReselectPage is zero-based, so its row is one greater. It is set by selection, and by
  // AddPageDone to point at a newly added page.
  PageGrid.SelectRow(ReselectPage + 1, false);
  // CurrentPage is taken from the row the grid actually holds after the request, not from
  // ReselectPage itself.
  CurrentPage = static_cast<uint8_t>(PageGrid.Row() - 1);
  // When the reload keeps the same row, the selection handler does not run and the gauges already
  // loaded stay.
  if (PageGrid.Row() != Before)
    PageGridSelection(PageGrid.Col(), PageGrid.Row());
}

// Row 0 is the title row and is ignored. The first four assignments always run; PropertiesGaugeRow
// = -1 unlinks the property grid from any gauge row. The gauge list is reloaded only when this row
// differs from LoadedPageRow, so re-selecting the loaded page reloads nothing.
void TScreenDesigner::PageGridSelection(int, int Row) {
  if (Row < 1)
    return;
  SelectedPageRow = Row;
  CurrentPage = static_cast<uint8_t>(Row - 1);
  ReselectPage = Row - 1;
  PropertiesGaugeRow = -1;
  if (PageGrid.Row() == LoadedPageRow)
    return;
  LoadGaugeList(true);
  SavedPageName = PageName(Row);
  LoadedPageRow = PageGrid.Row();
  // The composite editor, if open, is brought up to date with the newly loaded page.
  if (EditCompositesForm->Visible())
    EditCompositesForm->RefreshComposites();
}

// Both texts are taken as the row has them when either editor opens, so
// that an edit left unchanged sends nothing.
void TScreenDesigner::PageGridGetEditText(int Col, int Row, std::string &Text) {
  // Only the Name and Script columns are edited as text; the flag columns are changed only through
  // the menu.
  if (Col != NameCol && Col != ScriptCol)
    return;
  SavedPageName = PageName(Row);
  SavedPageScript = PageGrid.Cells(ScriptCol, Row);
  // The startup marker is not part of the name the user edits.
  if (Col == NameCol)
    Text = SavedPageName;
}

void TScreenDesigner::PageGridEditingDone() {
  int Row = PageGrid.Row();
  if (Row < 1)
    return;
  std::string Name = PageName(Row);
  std::string Script = PageGrid.Cells(ScriptCol, Row);
  // The page update goes out only if the name or the script differs from what the row held when
  // its editor opened.
  if (Name == SavedPageName && Script == SavedPageScript)
    return;
  // The whole page record is sent, the current carousel and pass-through flags included, because
  // the same command carries every page field.
  SendCommand<TKVXUpdatePageNameCommand>([this] { PageNameDone(); }, CurrentPage, Name, Script,
                                         PageGrid.Cells(CarouselCol, Row) == "1",
                                         PageGrid.Cells(PassThroughCol, Row) == "1");
  // The row is marked as loaded, so a later selection event on the same row does not reload its
  // gauges.
  LoadedPageRow = Row;
}

void TScreenDesigner::PageNameDone() {
  std::unique_ptr<TKVXUpdatePageNameCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageNameCommand>();
  // Nothing is done on success; the grid already shows the edit.
  if (!Command || Command->CommandResult())
    return;
  ReplyFailed(*Command, "Unable to update page name");
  // On refusal only the name is put back, taken from SavedPageName; the script cell keeps what was
  // typed.
  if (TPageRow *Info = PageRowInfo(PageGrid.Row())) {
    Info->Name = SavedPageName;
    ShowPageName(PageGrid.Row());
  }
}

// FSettingTicks is held true while the menu ticks are set from the grid rather than by the user.
// With no page row (Row 0 or less), both items are unticked.
void TScreenDesigner::SetPageFlagTicks(int Row) {
  FSettingTicks = true;
  Carousel.set_active(Row > 0 && PageGrid.Cells(CarouselCol, Row) == "1");
  PassthroughTouches.set_active(Row > 0 && PageGrid.Cells(PassThroughCol, Row) == "1");
  FSettingTicks = false;
}

// Flips the cell between "1" and "0"; any text other than "1" becomes "1". The grid and the tick
// change at once, and the full page record, built from the just-flipped cells, is sent without
// waiting for a reply.
void TScreenDesigner::TogglePageFlag(int Col, Gtk::CheckMenuItem &Item) {
  int Row = PageGrid.Row();
  if (Row < 1)
    return;
  PageGrid.SetCells(Col, Row, PageGrid.Cells(Col, Row) == "1" ? "0" : "1");
  FSettingTicks = true;
  Item.set_active(PageGrid.Cells(Col, Row) == "1");
  FSettingTicks = false;
  SendCommand<TKVXUpdatePageNameCommand>([this] { PageFlagsDone(); }, CurrentPage, PageName(Row),
                                         PageGrid.Cells(ScriptCol, Row),
                                         PageGrid.Cells(CarouselCol, Row) == "1",
                                         PageGrid.Cells(PassThroughCol, Row) == "1");
}

void TScreenDesigner::CarouselClick() { TogglePageFlag(CarouselCol, Carousel); }

void TScreenDesigner::PassthroughTouchesClick() {
  TogglePageFlag(PassThroughCol, PassthroughTouches);
}

// A refusal is only reported; the flipped cell and tick are not put back.
void TScreenDesigner::PageFlagsDone() {
  std::unique_ptr<TKVXUpdatePageNameCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageNameCommand>();
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Unable to update carousel setting");
}

// Count - 1 is the last page row. For example, with 4 pages Count is 5, so only row 4 enables
// Delete Page, and row 4 has Move Down disabled. Row 1, the first page, can be moved neither way.
void TScreenDesigner::PageGridMenuPopup() {
  int Row = PageGrid.Row();
  int Count = PageGrid.RowCount();
  SetPageFlagTicks(Row);
  // Only the last page can go, and never while no page is listed.
  DeletePage.set_sensitive(Row >= 1 && Row == Count - 1);
  if (Row == 1) {
    MovePageUp.set_sensitive(false);
    MovePageDown.set_sensitive(false);
  } else {
    MovePageUp.set_sensitive(Row > 2);
    MovePageDown.set_sensitive(Row != Count - 1);
  }
}

bool TScreenDesigner::PageGridButtonPress(GdkEventButton *Event) {
  // Only a single press of button 3 opens the menu and returns true, which consumes the event.
  // Every other event returns false and goes on to the grid.
  if (Event->type != GDK_BUTTON_PRESS || Event->button != 3)
    return false;
  PageGridMenuPopup();
  PageGridMenu.popup(Event->button, Event->time);
  return true;
}

void TScreenDesigner::AddPageButtonClick() {
  SendCommand<TKVXAddPageCommand>([this] { AddPageDone(); });
}

void TScreenDesigner::AddPageDone() {
  std::unique_ptr<TKVXAddPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXAddPageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to add new page", TThen::Disconnect);
    return;
  }
  // The new page comes at the end, under the old page count.
  ReselectPage = PageGrid.RowCount() - 1;
  LoadPageList();
}

// A page must be selected, but the duplicate command carries no page number of its own.
void TScreenDesigner::DuplicatePageClick() {
  if (PageGrid.Row() < 1)
    return;
  SendCommand<TKVXDuplicateCurrentPageCommand>([this] { DuplicatePageDone(); });
}

void TScreenDesigner::DuplicatePageDone() {
  std::unique_ptr<TKVXDuplicateCurrentPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDuplicateCurrentPageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to duplicate the page", TThen::Disconnect);
    return;
  }
  LoadPageList();
}

void TScreenDesigner::DeletePageClick() {
  // Nothing is sent unless the user confirms. The page sent is CurrentPage.
  if (!kvx::ConfirmYesNo("Delete Page", "Are you sure you want to delete page "))
    return;
  SendCommand<TKVXDeletePageCommand>([this] { DeletePageDone(); }, CurrentPage);
}

void TScreenDesigner::DeletePageDone() {
  std::unique_ptr<TKVXDeletePageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeletePageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    // The controller's result code selects the reason shown after the colon.
    ReplyFailed(*Command, "Unable to delete the page: " + DeleteRefusal(Command->Result()));
    return;
  }
  // On success the list is reloaded, renumbering the pages and dropping the deleted row.
  LoadPageList();
}

// Exchanges two page rows whole, the startup marker and real name included.
void TScreenDesigner::ExchangePageRows(int A, int B) {
  // Every column is exchanged, the page-number column too, so each caller rewrites the two numbers
  // afterwards.
  for (int Col = 0; Col < PageGrid.ColCount(); ++Col) {
    std::string Kept = PageGrid.Cells(Col, A);
    PageGrid.SetCells(Col, A, PageGrid.Cells(Col, B));
    PageGrid.SetCells(Col, B, Kept);
  }
  TPageRow *InfoA = PageRowInfo(A), *InfoB = PageRowInfo(B);
  // The record contents are swapped, not the pointers, and only when both rows have a record.
  if (InfoA && InfoB)
    std::swap(*InfoA, *InfoB);
}

void TScreenDesigner::MovePageUpClick() {
  int Row = PageGrid.Row();
  if (Row <= 1) {
    Memo1.Add("can't move this row up");
    return;
  }
  // The controller is told to swap zero-based pages Row - 1 and Row - 2, and the grid is changed
  // at once without waiting for the reply. For example, Row 3 (page 2) swaps pages 2 and 1, rows 2
  // and 3 exchange, they are renumbered 1 and 2, and row 2 becomes selected.
  SendCommand<TKVXSwapPagesCommand>([this] { SwapPagesUpDone(); }, Row - 1, Row - 2);
  ExchangePageRows(Row - 1, Row);
  PageGrid.SetCells(PageCol, Row - 1, std::to_string(Row - 2));
  PageGrid.SetCells(PageCol, Row, std::to_string(Row - 1));
  PageGrid.SetRow(Row - 1);
}

void TScreenDesigner::MovePageDownClick() {
  int Row = PageGrid.Row();
  // Moving down needs a page row below the current one, so Row must lie between 1 and RowCount -
  // 2.
  if (Row < 1 || Row >= PageGrid.RowCount() - 1) {
    Memo1.Add("can't move this row down");
    return;
  }
  // For example, Row 2 (page 1) swaps pages 1 and 2, rows 2 and 3 exchange and are renumbered, and
  // row 3 becomes selected.
  SendCommand<TKVXSwapPagesCommand>([this] { SwapPagesDownDone(); }, Row - 1, Row);
  ExchangePageRows(Row, Row + 1);
  PageGrid.SetCells(PageCol, Row + 1, std::to_string(Row));
  PageGrid.SetCells(PageCol, Row, std::to_string(Row - 1));
  PageGrid.SetRow(Row + 1);
}

void TScreenDesigner::SwapPagesUpDone() {
  std::unique_ptr<TKVXSwapPagesCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSwapPagesCommand>();
  if (Command && !Command->CommandResult()) {
    // A refused swap disconnects. The grid keeps the order it was already given.
    ReplyFailed(*Command, "Failed to swap the pages around", TThen::Disconnect);
  }
}

// The up and down swaps share one reply handler.
void TScreenDesigner::SwapPagesDownDone() { SwapPagesUpDone(); }

void TScreenDesigner::SetAsStartupPageClick() {
  int Row = PageGrid.Row();
  if (Row < 1)
    return;
  // The page number is the zero-based index of the selected row. The reply reloads the list, which
  // moves the "*" marker.
  SendCommand<TKVXSetStartupPageCommand>([this] { StartupPageDone(); }, Row - 1);
}

void TScreenDesigner::StartupPageDone() {
  std::unique_ptr<TKVXSetStartupPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSetStartupPageCommand>();
  if (!Command)
    return;
  // The message names the page selected when the reply arrives. The list is reloaded whether the
  // request succeeded or failed.
  if (!Command->CommandResult())
    ReplyFailed(*Command,
                "Unable to set the startup page to " + std::to_string(PageGrid.Row() - 1));
  Command.reset();
  LoadPageList();
}

void TScreenDesigner::ExportPageClick() {
  int Row = PageGrid.Row();
  if (Row < 1)
    return;
  // The suggested name is the page name with ".xmp" appended. The path actually sent is
  // ExportFolder followed by the name as finally typed.
  std::string FileName = PageName(Row) + ".xmp";
  if (!kvx::InputQuery("Export to SD card as", ExportFolder, FileName))
    return;
  if (FileName.empty()) {
    kvx::ShowMessage("You must enter a filename");
    return;
  }
  SendCommand<TKVXExportPageCommand>([this] { ExportPageDone(); }, CurrentPage,
                                     ExportFolder + FileName);
}

void TScreenDesigner::ExportPageDone() {
  std::unique_ptr<TKVXExportPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXExportPageCommand>();
  if (!Command)
    return;
  if (Command->CommandResult())
    kvx::ShowMessage("Page succesfully exported to " + Command->FileName + " on the SD card");
  else
    ReplyFailed(*Command, "The export command failed.");
}

// Returns true only for a non-empty file name; Path is left unchanged when it returns false.
bool TScreenDesigner::AskImportPath(std::string &Path) {
  std::string FileName;
  if (!kvx::InputQuery("Import from SD card", ExportFolder, FileName))
    return false;
  if (FileName.empty()) {
    kvx::ShowMessage("You must enter a filename");
    return false;
  }
  Path = ExportFolder + FileName;
  return true;
}

void TScreenDesigner::ImportPageClick() {
  std::string Path;
  if (AskImportPath(Path))
    SendCommand<TKVXImportPageCommand>([this] { ImportPageDone(); }, Path);
}

void TScreenDesigner::ImportPageDone() {
  std::unique_ptr<TKVXImportPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXImportPageCommand>();
  if (!Command)
    return;
  // The list is reloaded before the result is shown, whether the import succeeded or failed.
  LoadPageList();
  if (Command->CommandResult())
    kvx::ShowMessage("Page succesfully imported from " + Command->FileName + " on the SD card");
  else
    ReplyFailed(*Command, "The import command failed.");
}

void TScreenDesigner::RedrawButtonClick() {
  // Asks the controller to show CurrentPage again; the reply is checked only for failure.
  SendCommand<TKVXSetCurrentPageCommand>([this] { RedrawDone(); }, CurrentPage, true);
}

void TScreenDesigner::RedrawDone() {
  std::unique_ptr<TKVXSetCurrentPageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSetCurrentPageCommand>();
  if (Command && !Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to redraw the page", TThen::Disconnect);
  }
}
