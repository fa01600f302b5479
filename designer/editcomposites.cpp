/*
 * Edits the composite groups of the designer's current page and the entries of one group, talking
 * to the controller through commands whose Done handlers take each reply. FormShow requests the
 * groups, and CompositeGroupsDone lists them and selects the first. GroupsListSelectionChange then
 * clears the grid and requests that group's entries, and CompositePagesDone shows each entry in a
 * row and attaches its record to that row. An ended edit parses the whole row back into the
 * attached record and sends it as an update, while a click on a row sends the change command for
 * its Index. Adds and deletes send their command, and their replies reload the groups or the
 * entries.
 */
#include "editcomposites.h"

#include <charconv>

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/screendesigner.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"
#include "protocol/compositecommands.h"

TEditCompositesForm *EditCompositesForm = nullptr;

namespace {

// Column order matches the titles set in the constructor.
enum {
  IndexCol, PageCol, XCol, YCol, XScaleCol, YScaleCol, HighlightXCol, HighlightYCol,
  WarningIdCol, MaxWarnCol
};

// The byte fields of an entry refuse what one byte cannot carry, as a number
// that is not one would be refused.
uint8_t ByteCell(const std::string &Text) {
  int32_t V = kvx::StrToInt(Text);
  // Example: "7" gives 7, while "256" and "-1" throw.
  if (V < 0 || V > 255)
    throw kvx::EConvertError("\"" + Text + "\" is not a number from 0 to 255");
  return static_cast<uint8_t>(V);
}

// The warning id is shown unsigned, so it is read back unsigned too.
uint32_t WarningIdCell(const std::string &Text) {
  uint32_t V = 0;
  // Plain unsigned decimal text is read whole, so "4294967295" fits.
  auto [Stop, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (!Text.empty() && Error == std::errc() && Stop == Text.data() + Text.size())
    return V;
  // Any other text goes through StrToInt, which throws when the text is no number; "-1" wraps to
  // 4294967295.
  return static_cast<uint32_t>(kvx::StrToInt(Text));
}

void ShowEntry(kvx::TStringGrid &Grid, int Row, const TCompositePage &E) {
  Grid.SetCells(IndexCol, Row, std::to_string(E.Index));
  Grid.SetCells(PageCol, Row, std::to_string(E.Page));
  Grid.SetCells(XCol, Row, std::to_string(E.X));
  Grid.SetCells(YCol, Row, std::to_string(E.Y));
  // The scales are floats; every other field is an integer shown in decimal.
  Grid.SetCells(XScaleCol, Row, kvx::FloatToStr(E.XScale));
  Grid.SetCells(YScaleCol, Row, kvx::FloatToStr(E.YScale));
  Grid.SetCells(HighlightXCol, Row, std::to_string(E.HighlightX));
  Grid.SetCells(HighlightYCol, Row, std::to_string(E.HighlightY));
  Grid.SetCells(WarningIdCol, Row, std::to_string(E.WarningId));
  Grid.SetCells(MaxWarnCol, Row, std::to_string(E.MaxWarn));
}

// Throws the conversion error, before anything is changed, for a cell that
// holds no number.
TCompositePage EntryFromCells(const kvx::TStringGrid &Grid, int Row) {
  auto Cell = [&](int Col) { return Grid.Cells(Col, Row); };
  TCompositePage E;
  // Index, Page and MaxWarn are one byte each and refuse values above 255.
  E.Index = ByteCell(Cell(IndexCol));
  E.Page = ByteCell(Cell(PageCol));
  E.X = kvx::StrToInt(Cell(XCol));
  E.Y = kvx::StrToInt(Cell(YCol));
  E.XScale = kvx::StrToFloat(Cell(XScaleCol));
  E.YScale = kvx::StrToFloat(Cell(YScaleCol));
  E.HighlightX = kvx::StrToInt(Cell(HighlightXCol));
  E.HighlightY = kvx::StrToInt(Cell(HighlightYCol));
  E.WarningId = WarningIdCell(Cell(WarningIdCol));
  E.MaxWarn = ByteCell(Cell(MaxWarnCol));
  return E;
}

// Each command is sent for the page the designer shows at that moment.
uint8_t CurrentPage() { return ScreenDesigner->CurrentPage; }

} // namespace

TEditCompositesForm::TEditCompositesForm()
    : kvx::TForm("EditCompositesForm"), GroupsList(*Find<Gtk::TreeView>("GroupsList")),
      CompositePages(*Find<Gtk::TreeView>("CompositePages")) {
  AddGroup = Find<Gtk::Button>("AddGroup");
  DeleteGroup = Find<Gtk::Button>("DeleteGroup");
  AddCompositeButton = Find<Gtk::Button>("AddCompositeButton");
  DeleteCompositeButton = Find<Gtk::Button>("DeleteCompositeButton");
  Button1 = Find<Gtk::Button>("Button1");

  CompositePages.SetTitles({"Index", "Page", "X", "Y", "XScale", "YScale", "HighlightX",
                            "HightlightY", "WarningId", "MaxWarn"});
  // Index cells are not editable; CompositePagesClick reads them to name the entry.
  CompositePages.SetReadOnly(IndexCol, true);

  GroupsList.OnSelectionChange = [this] { GroupsListSelectionChange(); };
  CompositePages.OnClick = [this] { CompositePagesClick(); };
  CompositePages.OnEditingDone = [this](int, int) { CompositePagesEditingDone(); };
  AddGroup->signal_clicked().connect(sigc::mem_fun(*this, &TEditCompositesForm::AddGroupClick));
  DeleteGroup->signal_clicked().connect(
      sigc::mem_fun(*this, &TEditCompositesForm::DeleteGroupClick));
  AddCompositeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TEditCompositesForm::AddCompositeButtonClick));
  DeleteCompositeButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TEditCompositesForm::DeleteCompositeButtonClick));
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TEditCompositesForm::Button1Click));
}

TEditCompositesForm::~TEditCompositesForm() = default;

bool TEditCompositesForm::SelectedGroup(uint8_t &Group) const {
  int Index = GroupsList.ItemIndex();
  // An ItemIndex below 0 means no group is selected, and one above 255 cannot go in the byte.
  if (Index < 0 || Index > 255)
    return false;
  Group = static_cast<uint8_t>(Index);
  return true;
}

bool TEditCompositesForm::EntrySelected(uint8_t &Group) const {
  // Row 0 is the title row, so a row of 1 or more is a data row.
  return SelectedGroup(Group) && CompositePages.Row() >= 1;
}

void TEditCompositesForm::FormShow() {
  SendCommand<TKVXRequestCompositeGroupsCommand>([this] { CompositeGroupsDone(); }, CurrentPage());
}

void TEditCompositesForm::CompositeGroupsDone() {
  std::unique_ptr<TKVXRequestCompositeGroupsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXRequestCompositeGroupsCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    // On failure the list and the grid keep what they had.
    ReplyFailed(*Command, "Failed to download composite groups", TThen::Disconnect);
    return;
  }
  GroupsList.Clear();
  // Leaves only the title row until the selected group's entries arrive.
  CompositePages.SetRowCount(1);
  GroupsList.SetItems(Command->Groups);
  // Selecting the first group lists its entries.
  if (GroupsList.Count() > 0)
    GroupsList.SetItemIndex(0);
}

void TEditCompositesForm::GroupsListSelectionChange() {
  CompositePages.SetRowCount(1);
  uint8_t Group;
  if (!SelectedGroup(Group))
    return;
  SendCommand<TKVXRequestCompositePagesCommand>([this] { CompositePagesDone(); }, CurrentPage(),
                                                Group);
}

void TEditCompositesForm::CompositePagesDone() {
  std::unique_ptr<TKVXRequestCompositePagesCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXRequestCompositePagesCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to download the composite pages", TThen::Disconnect);
    return;
  }
  int Count = Command->Composites.Count();
  CompositePages.SetRowCount(Count + 1);
  for (int I = 0; I < Count; ++I) {
    // The record moves out of the command to its grid row, where later edits update it. ShowEntry
    // runs first because the move leaves Entry empty.
    std::unique_ptr<TCompositePage> Entry = Command->Composites.TakeItem(I);
    ShowEntry(CompositePages, I + 1, *Entry);
    CompositePages.SetObjects(I + 1, std::move(Entry));
  }
}

void TEditCompositesForm::AddGroupClick() {
  SendCommand<TKVXAddCompositeGroupCommand>([this] { AddGroupDone(); }, CurrentPage());
}

void TEditCompositesForm::AddGroupDone() {
  std::unique_ptr<TKVXAddCompositeGroupCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXAddCompositeGroupCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to add the composite group", TThen::Disconnect);
    return;
  }
  // Named by the count before the add: with three groups listed, the new one is "Group 3".
  GroupsList.Add("Group " + std::to_string(GroupsList.Count()));
}

void TEditCompositesForm::DeleteGroupClick() {
  uint8_t Group;
  if (!SelectedGroup(Group))
    return;
  SendCommand<TKVXDeleteCompositeGroupCommand>([this] { DeleteGroupDone(); }, CurrentPage(),
                                               Group);
}

void TEditCompositesForm::DeleteGroupDone() {
  std::unique_ptr<TKVXDeleteCompositeGroupCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeleteCompositeGroupCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to delete composite group", TThen::Disconnect);
    return;
  }
  Command.reset();
  // Reloads the groups and then the entries after the delete.
  RefreshComposites();
}

void TEditCompositesForm::AddCompositeButtonClick() {
  uint8_t Group;
  // Needs a listed and selected group to add to.
  if (GroupsList.Count() == 0 || !SelectedGroup(Group))
    return;
  TCompositePage NewComposite;
  // New entries start at unit scale with a highlight of 30 by 30; the other fields keep
  // TCompositePage's defaults.
  NewComposite.XScale = 1.0f;
  NewComposite.YScale = 1.0f;
  NewComposite.HighlightX = 30;
  NewComposite.HighlightY = 30;
  // The command sends its own copy of the record.
  SendCommand<TKVXAddCompositePageCommand>([this] { AddCompositeDone(); }, CurrentPage(), Group,
                                           NewComposite);
}

void TEditCompositesForm::AddCompositeDone() {
  std::unique_ptr<TKVXAddCompositePageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXAddCompositePageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to add composite group", TThen::Disconnect);
    return;
  }
  Command.reset();
  // Requests the entries again so that the new one appears.
  GroupsListSelectionChange();
}

void TEditCompositesForm::DeleteCompositeButtonClick() {
  uint8_t Group;
  int Row = CompositePages.Row();
  // Row - 1 is the entry's position and is sent in a one-byte field, so positions above 255 are
  // refused.
  if (GroupsList.Count() == 0 || !EntrySelected(Group) || Row - 1 > 255)
    return;
  SendCommand<TKVXDeleteCompositePageCommand>([this] { DeleteCompositeDone(); }, CurrentPage(),
                                              Group, static_cast<uint8_t>(Row - 1));
  // The rows below keep their Index cells until the controller's own
  // numbering arrives with the reload the reply starts.
  CompositePages.DeleteRow(Row);
}

void TEditCompositesForm::DeleteCompositeDone() {
  std::unique_ptr<TKVXDeleteCompositePageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeleteCompositePageCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to delete composite", TThen::Disconnect);
    return;
  }
  Command.reset();
  // Requests the selected group's entries again.
  GroupsListSelectionChange();
}

void TEditCompositesForm::CompositePagesEditingDone() {
  uint8_t Group;
  if (!EntrySelected(Group))
    return;
  int Row = CompositePages.Row();
  TCompositePage *Entry = CompositePages.Objects<TCompositePage>(Row);
  // Only a row with an attached record is updated. EntryFromCells builds a fresh record first, so
  // a cell that fails to convert throws before the attached record changes.
  if (!Entry)
    return;
  *Entry = EntryFromCells(CompositePages, Row);
  SendCommand<TKVXUpdateCompositePageCommand>([this] { UpdateCompositeDone(); }, CurrentPage(),
                                              Group, *Entry);
}

void TEditCompositesForm::UpdateCompositeDone() {
  std::unique_ptr<TKVXUpdateCompositePageCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateCompositePageCommand>();
  // A successful update needs nothing further, because the row already shows what was sent.
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Failed to update the composite entry", TThen::Disconnect);
}

void TEditCompositesForm::CompositePagesClick() {
  uint8_t Group;
  if (!EntrySelected(Group))
    return;
  // Uses the entry's Index cell rather than its row position; ByteCell throws when that cell is
  // not a number from 0 to 255.
  uint8_t Index = ByteCell(CompositePages.Cells(IndexCol, CompositePages.Row()));
  SendCommand<TKVXChangeCompositeCommand>([this] { ChangeCompositeDone(); }, CurrentPage(), Group,
                                          Index);
}

void TEditCompositesForm::ChangeCompositeDone() {
  std::unique_ptr<TKVXChangeCompositeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXChangeCompositeCommand>();
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Failed to change the composite on the controller", TThen::Disconnect);
}

void TEditCompositesForm::RefreshComposites() {
  // Requests the groups of the current page, and the reply refills the list.
  SendCommand<TKVXRequestCompositeGroupsCommand>([this] { CompositeGroupsDone(); }, CurrentPage());
  // Meanwhile selects the first listed group, or none, and requests its entries.
  GroupsList.SetItemIndex(GroupsList.Count() > 0 ? 0 : -1);
  GroupsListSelectionChange();
}
