/*
 * Edits the controller's definitions in a grid whose row 0 holds the titles and whose row N holds
 * the definition with index N-1. LoadDefinitions sends the load command, and DefinitionsDone
 * refills the grid from its reply. DefinitionsGridAfterSelection snapshots the current row so that
 * DefinitionsGridEditingDone can refuse a clashing index or name and send an update only for a
 * changed, complete row. Delete sends its command, removes the row locally and reloads once the
 * controller confirms. Add only appends a placeholder row in the grid.
 */
#include "definitions.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/colourpicker.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"
#include "protocol/definitioncommands.h"

TDefinitionsForm *DefinitionsForm = nullptr;

namespace {

// Column order matches the titles set in the constructor.
enum { IndexCol, NameCol, DefinitionCol, DatatypeCol };

// The name of a row added here until the user gives it one; never sent.
const char *const PlaceholderName = "NewDefinition";

// Names are told apart as the controller does: the letters A to Z without case.
bool SameName(const std::string &A, const std::string &B) {
  if (A.size() != B.size())
    return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    // Only ASCII lower-case letters are folded: "abc" matches "ABC", and any other bytes must be
    // equal.
    if (X >= 'a' && X <= 'z')
      X = static_cast<char>(X - 'a' + 'A');
    if (Y >= 'a' && Y <= 'z')
      Y = static_cast<char>(Y - 'a' + 'A');
    if (X != Y)
      return false;
  }
  return true;
}

bool HoldsIndex(const std::string &Cell, int32_t Index) {
  try {
    // A cell holding no number counts as no match instead of throwing.
    return kvx::StrToInt(Cell) == Index;
  } catch (const kvx::EConvertError &) {
    return false;
  }
}

} // namespace

TDefinitionsForm::TDefinitionsForm()
    : kvx::TForm("DefinitionsForm"), DefinitionsGrid(*Find<Gtk::TreeView>("DefinitionsGrid")) {
  AddButton = Find<Gtk::Button>("AddButton");
  DeleteButton = Find<Gtk::Button>("DeleteButton");
  CloseButton = Find<Gtk::Button>("CloseButton");

  DefinitionsGrid.SetTitles({"Index", "Name", "Definition", "Datatype"});
  for (int C = 0; C < DefinitionsGrid.ColCount(); ++C)
    DefinitionsGrid.View().get_column(C)->set_expand(true);

  DefinitionsGrid.OnSelection = [this](int, int) { DefinitionsGridAfterSelection(); };
  DefinitionsGrid.OnSelectEditor = [this](int Col, int Row, kvx::TCellEditorChoice &Editor) {
    DefinitionsGridSelectEditor(Col, Row, Editor);
  };
  DefinitionsGrid.OnGetEditText = [this](int Col, int, std::string &Text) {
    // Keeps the Index text as its edit starts, so that a refused index can be restored.
    if (Col == IndexCol)
      SavedIndex = Text;
  };
  DefinitionsGrid.OnEditButtonClick = [this](int, int) { DefinitionsGridEditButtonClick(); };
  DefinitionsGrid.OnEditingDone = [this](int Col, int Row) { DefinitionsGridEditingDone(Col, Row); };
  AddButton->signal_clicked().connect(sigc::mem_fun(*this, &TDefinitionsForm::AddButtonClick));
  DeleteButton->signal_clicked().connect(sigc::mem_fun(*this, &TDefinitionsForm::DeleteButtonClick));
  CloseButton->signal_clicked().connect(sigc::mem_fun(*this, &TDefinitionsForm::CloseButtonClick));
}

TDefinitionsForm::~TDefinitionsForm() = default;

void TDefinitionsForm::LoadDefinitions() {
  SendCommand<TKVXGetDefinitionsCommand>([this] { DefinitionsDone(); });
}

void TDefinitionsForm::DefinitionsDone() {
  std::unique_ptr<TKVXGetDefinitionsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetDefinitionsCommand>();
  // With no command to take, there is no reply to handle.
  if (!Command)
    return;
  // An edit still open ends on its own row, before the reload moves the selection.
  if (kvx::TCellEditor *Editor = DefinitionsGrid.Editor())
    Editor->Commit();
  if (Command->CommandResult()) {
    int Count = Command->Definitions.Count();
    // The extra row is for the titles: 3 definitions give rows 1 to 3 with Index cells 0 to 2,
    // numbered by position.
    DefinitionsGrid.SetRowCount(Count + 1);
    for (int I = 0; I < Count; ++I) {
      const TDefinition &D = *Command->Definitions.GetItem(I);
      DefinitionsGrid.SetCells(IndexCol, I + 1, std::to_string(I));
      DefinitionsGrid.SetCells(NameCol, I + 1, D.Name);
      DefinitionsGrid.SetCells(DefinitionCol, I + 1, D.Definition);
      DefinitionsGrid.SetCells(DatatypeCol, I + 1, D.Datatype);
    }
    Command.reset();
  } else {
    // The grid keeps the rows it had, and row 1 is still selected below.
    ReplyFailed(*Command, "Failed to load the definitions", TThen::Disconnect);
  }
  DefinitionsGrid.SelectRow(1, false);
  // Called directly so that the saved cells match the row just selected.
  DefinitionsGridAfterSelection();
}

void TDefinitionsForm::DefinitionsGridAfterSelection() {
  int Row = DefinitionsGrid.Row();
  if (Row < 1) {
    SavedName.clear();
    SavedDefinition.clear();
    SavedDatatype.clear();
    return;
  }
  SavedName = DefinitionsGrid.Cells(NameCol, Row);
  SavedDefinition = DefinitionsGrid.Cells(DefinitionCol, Row);
  SavedDatatype = DefinitionsGrid.Cells(DatatypeCol, Row);
}

void TDefinitionsForm::DefinitionsGridSelectEditor(int Col, int, kvx::TCellEditorChoice &Editor) {
  EditingDefinition = false;
  if (Col == DatatypeCol) {
    // The Datatype cell is edited with these three choices.
    Editor.SetPickList("word,double,string");
  } else if (Col == DefinitionCol) {
    // Its ellipsis button leads to DefinitionsGridEditButtonClick and the colour chooser.
    Editor.Kind = kvx::TCellEditorKind::Ellipsis;
    EditingDefinition = true;
  }
}

void TDefinitionsForm::DefinitionsGridEditButtonClick() {
  int Row = DefinitionsGrid.Row();
  // Acts only from the Definition editor on a data row.
  if (!EditingDefinition || Row < 1)
    return;
  std::string Name = DefinitionsGrid.Cells(NameCol, Row);
  // A value in the chooser's form preselects its two colours.
  ColourForm->SetColours(DefinitionsGrid.Cells(DefinitionCol, Row));
  // Anything but OK leaves the cell as it was.
  if (ColourForm->ShowModal() != kvx::mrOK)
    return;
  // Replies run while the chooser is up: a disconnect or a reload may have
  // taken the row away.
  if (DefinitionsGrid.Row() != Row || DefinitionsGrid.Cells(NameCol, Row) != Name)
    return;
  DefinitionsGrid.SetCells(DefinitionCol, Row, ColourForm->GetColours());
  DefinitionsGrid.EditingDone();
}

void TDefinitionsForm::DefinitionsGridEditingDone(int Col, int Row) {
  int Count = DefinitionsGrid.RowCount();
  // With only the title row, there is nothing to check or send.
  if (Count <= 1)
    return;
  int Current = DefinitionsGrid.Row();
  if (Col == IndexCol) {
    // The index names the definition: taking another row's index would
    // overwrite that definition with this row.
    int32_t Index = kvx::StrToInt(DefinitionsGrid.Cells(IndexCol, Current));
    // Example: the rows hold indexes 0, 1 and 2, and row 3 is given 1. Row 2 holds 1, so the old
    // text comes back.
    for (int R = 1; R < Count; ++R) {
      if (R == Current || !HoldsIndex(DefinitionsGrid.Cells(IndexCol, R), Index))
        continue;
      DefinitionsGrid.SetCells(IndexCol, Row, SavedIndex);
      kvx::ShowMessage("Index " + std::to_string(Index) +
                       " belongs to another definition. The index was not changed.");
      return;
    }
  }
  std::string Name = DefinitionsGrid.Cells(NameCol, Current);
  for (int R = 1; R < Count; ++R) {
    if (R == Current || !SameName(DefinitionsGrid.Cells(NameCol, R), Name))
      continue;
    // R - 1 is the index that this row's position gives.
    kvx::ShowMessage("Your definition is a duplicate of index " + std::to_string(R - 1) +
                     ". Please rename your definition. Not saving this definition.");
    // Moves to the Name column so the user can rename the definition.
    DefinitionsGrid.SetCol(NameCol);
    return;
  }
  std::string Definition = DefinitionsGrid.Cells(DefinitionCol, Current);
  std::string Datatype = DefinitionsGrid.Cells(DatatypeCol, Current);
  // A row still carrying the placeholder name, or one without a data type, is not sent yet.
  if (Datatype.empty() || Name == PlaceholderName)
    return;
  // The Index is not compared, so a changed index with the other three cells unchanged sends
  // nothing.
  if (Name == SavedName && Definition == SavedDefinition && Datatype == SavedDatatype)
    return;
  int32_t Index = kvx::StrToInt(DefinitionsGrid.Cells(IndexCol, Current));
  SendCommand<TKVXUpdateDefinitionCommand>([this] { UpdateDefinitionDone(); }, Index, Name,
                                           Definition, Datatype);
}

void TDefinitionsForm::UpdateDefinitionDone() {
  std::unique_ptr<TKVXUpdateDefinitionCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateDefinitionCommand>();
  // A success needs nothing further, because the grid already shows the sent values.
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Failed to update the definition", TThen::Disconnect);
}

void TDefinitionsForm::AddButtonClick() {
  int Last = DefinitionsGrid.RowCount() - 1;
  // With no data rows the last row is the title row, whose Name is "Name".
  if (DefinitionsGrid.Cells(NameCol, Last) == PlaceholderName) {
    kvx::ShowMessage("Rename the last one you added first to avoid duplicate names.");
    return;
  }
  int Row = Last + 1;
  DefinitionsGrid.SetRowCount(Row + 1);
  // Example: with 3 definitions Last is 3, so the new row 4 gets index 3, the next one after the
  // last.
  DefinitionsGrid.SetCells(IndexCol, Row, std::to_string(Last));
  DefinitionsGrid.SetCells(NameCol, Row, PlaceholderName);
  // Starts as definition "0" of type "string", so the row is complete except for its placeholder
  // name.
  DefinitionsGrid.SetCells(DefinitionCol, Row, "0");
  DefinitionsGrid.SetCells(DatatypeCol, Row, "string");
  DefinitionsGrid.SelectRow(Row, false);
  // The saved cells now match the new row.
  DefinitionsGridAfterSelection();
}

void TDefinitionsForm::DeleteButtonClick() {
  int Row = DefinitionsGrid.Row();
  if (Row < 1)
    return;
  // Read before the row is removed.
  int32_t Index = kvx::StrToInt(DefinitionsGrid.Cells(IndexCol, Row));
  SendCommand<TKVXDeleteDefinitionCommand>([this] { DeleteDefinitionDone(); }, Index);
  // The rows below move up one, and the loop after this renumbers Index by position: deleting
  // index 1 from 0, 1, 2 leaves 0 and 1.
  DefinitionsGrid.DeleteRow(Row);
  // The controller numbers its table the same way: an edit before the reload
  // arrives goes to the definition it shows.
  for (int R = 1; R < DefinitionsGrid.RowCount(); ++R)
    DefinitionsGrid.SetCells(IndexCol, R, std::to_string(R - 1));
}

void TDefinitionsForm::DeleteDefinitionDone() {
  std::unique_ptr<TKVXDeleteDefinitionCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeleteDefinitionCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to delete the definition", TThen::Disconnect);
    return;
  }
  Command.reset();
  // Reloads so that the grid shows the controller's table after the delete.
  LoadDefinitions();
}
