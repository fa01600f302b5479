/*
 * Edits the controller's encoder modes in a grid where row r, counted from 1, shows mode r, and
 * sends each change to the controller as soon as it is made. Every request goes out through
 * SendCommand with a completion callback. Each callback takes its finished command from
 * CommandThread, and a failed load, update or delete is passed to ReplyFailed, which disconnects.
 * The modes are loaded on every show, and a delete that succeeds reloads the whole table, so the
 * grid's numbering follows the controller's. An import fetches the controller's ini file, sends
 * one update per mode found in its encoder section and counts these in PendingImports, so the
 * reply that brings the count to zero announces the end.
 */
#include "encodermodes.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "protocol/cmdthread.h"
#include "protocol/definitioncommands.h"
#include "protocol/filecommands.h"

// Null until something assigns it; the screen designer opens this form through it.
TEncoderModesForm *EncoderModesForm = nullptr;

namespace {

// Column order of ModesGrid, matching the titles set in the constructor.
enum { IndexCol, LeftCol, RightCol, PressCol };

// Mode numbers travel as one byte and start at 1.
const int MaxMode = 255;

// A path on the controller, not on this computer: the import asks the controller for this file
// with TKVXGetFileCommand, and the skipped-line report names it.
const char *const IniFileName = "c:\\kvx.ini";
// The import reads this section's leftactionN, rightactionN and pressactionN keys, and reports
// only this section's skipped lines.
const char *const EncoderSection = "encoder";
// Lines of a messy ini file named in the import's report; the rest are counted.
const std::size_t ReportedLines = 10;

// A mode number outside 1 to 255 is refused like text that is no number.
uint8_t ModeNumber(const std::string &Text) {
  // Text that is no number already makes StrToInt throw EConvertError; the range check below
  // throws the same type, so callers catch a single error for both cases.
  int32_t V = kvx::StrToInt(Text);
  if (V < 1 || V > MaxMode)
    throw kvx::EConvertError("\"" + Text + "\" is not a mode number from 1 to 255");
  // The range check keeps the cast exact, because 1 to 255 fit in a byte unchanged.
  return static_cast<uint8_t>(V);
}

// A cell that is empty, not a number or out of range counts as holding no mode, so such a cell
// never blocks another row's index.
bool HoldsMode(const std::string &Cell, uint8_t Mode) {
  try {
    return ModeNumber(Cell) == Mode;
  } catch (const kvx::EConvertError &) {
    return false;
  }
}

std::string SkippedReport(const std::vector<kvx::TIniFile::TSkippedLine> &Lines) {
  std::string Text = std::string("Some lines of ") + IniFileName +
                     " could not be read and were skipped:";
  // At most ReportedLines lines are listed: 14 skipped lines give entries for the first 10,
  // followed by "and 4 more".
  for (std::size_t I = 0; I < Lines.size() && I < ReportedLines; ++I)
    Text += "\nline " + std::to_string(Lines[I].Line) + ": " + kvx::DisplayText(Lines[I].Text);
  if (Lines.size() > ReportedLines)
    Text += "\nand " + std::to_string(Lines.size() - ReportedLines) + " more";
  return Text;
}

} // namespace

TEncoderModesForm::TEncoderModesForm()
    : kvx::TForm("EncoderModesForm"), ModesGrid(*Find<Gtk::TreeView>("ModesGrid")) {
  AddButton = Find<Gtk::Button>("AddButton");
  DeleteButton = Find<Gtk::Button>("DeleteButton");
  ImportButton = Find<Gtk::Button>("ImportButton");
  CloseButton = Find<Gtk::Button>("CloseButton");

  ModesGrid.SetTitles({"Index", "Left Action", "Right Action", "Press Action"});
  // Every column is set to expand, so spare width is shared among all four.
  for (int C = 0; C < ModesGrid.ColCount(); ++C)
    ModesGrid.View().get_column(C)->set_expand(true);

  // Runs as a cell edit begins, before the user types; only the index column's text is kept, for
  // ModesGridEditingDone to put back.
  ModesGrid.OnGetEditText = [this](int Col, int, std::string &Text) {
    if (Col == IndexCol)
      SavedIndex = Text;
  };
  ModesGrid.OnEditingDone = [this](int Col, int Row) { ModesGridEditingDone(Col, Row); };
  AddButton->signal_clicked().connect(sigc::mem_fun(*this, &TEncoderModesForm::AddButtonClick));
  DeleteButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TEncoderModesForm::DeleteButtonClick));
  ImportButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TEncoderModesForm::ImportButtonClick));
  CloseButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TEncoderModesForm::CloseButtonClick));
}

TEncoderModesForm::~TEncoderModesForm() = default;

void TEncoderModesForm::LoadEncoderModes() {
  // Called on every show and after each delete that succeeds; EncoderModesDone rebuilds the rows
  // from the reply.
  SendCommand<TKVXGetEncoderModesCommand>([this] { EncoderModesDone(); });
}

void TEncoderModesForm::EncoderModesDone() {
  std::unique_ptr<TKVXGetEncoderModesCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetEncoderModesCommand>();
  // With no command handed over, there is no reply to show.
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Failed to load the encoder modes", TThen::Disconnect);
    return;
  }
  // Row r shows the r-th mode of the reply, numbered by its position.
  int Count = Command->Modes.Count();
  // One title row plus one row per mode: a reply with 3 modes gives 4 rows, and rows 1 to 3 are
  // filled.
  ModesGrid.SetRowCount(Count + 1);
  for (int Row = 1; Row <= Count; ++Row) {
    const TEncoderMode &Mode = *Command->Modes.GetItem(Row - 1);
    ModesGrid.SetCells(IndexCol, Row, std::to_string(Row));
    ModesGrid.SetCells(LeftCol, Row, Mode.LeftAction);
    ModesGrid.SetCells(RightCol, Row, Mode.RightAction);
    ModesGrid.SetCells(PressCol, Row, Mode.PressAction);
  }
}

void TEncoderModesForm::AddButtonClick() {
  // RowCount includes the title row, so it is also the next mode number. With modes 1 to 3 listed,
  // RowCount is 4 and mode 4 is added; at 256 rows all 255 one-byte modes exist.
  int Mode = ModesGrid.RowCount();
  if (Mode > MaxMode) {
    kvx::ShowMessage("The controller holds at most 255 encoder modes.");
    return;
  }
  ModesGrid.SetRowCount(Mode + 1);
  ModesGrid.SetCells(IndexCol, Mode, std::to_string(Mode));
  ModesGrid.SetCells(LeftCol, Mode, "nextpage");
  ModesGrid.SetCells(RightCol, Mode, "prevpage");
  ModesGrid.SetCells(PressCol, Mode, "go");
  // The new row is made current, so an edit that follows at once applies to it.
  ModesGrid.SetRow(Mode);
  // The controller receives the same three default actions that the row shows; the reply matters
  // only if it fails.
  SendCommand<TKVXUpdateEncoderModeCommand>([this] { UpdateEncoderModeDone(); },
                                            static_cast<uint8_t>(Mode), "nextpage", "prevpage",
                                            "go");
}

void TEncoderModesForm::ModesGridEditingDone(int Col, int Row) {
  // With only the title row there is no mode to send.
  if (ModesGrid.RowCount() <= 1)
    return;
  int Current = ModesGrid.Row();
  // The number is read from the selected row; a cell that is no number from 1 to 255 throws here,
  // and nothing is sent.
  uint8_t Mode = ModeNumber(ModesGrid.Cells(IndexCol, Current));
  if (Col == IndexCol) {
    // The number names the mode: taking another row's number would overwrite that mode.
    for (int R = 1; R < ModesGrid.RowCount(); ++R) {
      if (R == Current || !HoldsMode(ModesGrid.Cells(IndexCol, R), Mode))
        continue;
      ModesGrid.SetCells(IndexCol, Row, SavedIndex);
      kvx::ShowMessage("Encoder mode " + std::to_string(Mode) +
                       " is already in the list. The index was not changed.");
      return;
    }
  }
  // Any other edit, or an index no other row holds, sends the whole row (number and all three
  // actions), so the controller's mode matches what the grid shows.
  SendCommand<TKVXUpdateEncoderModeCommand>(
      [this] { UpdateEncoderModeDone(); }, Mode, ModesGrid.Cells(LeftCol, Current),
      ModesGrid.Cells(RightCol, Current), ModesGrid.Cells(PressCol, Current));
}

void TEncoderModesForm::UpdateEncoderModeDone() {
  std::unique_ptr<TKVXUpdateEncoderModeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateEncoderModeCommand>();
  // A successful update needs nothing more, because the grid already shows the edit.
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Failed to update the encoder mode", TThen::Disconnect);
}

void TEncoderModesForm::DeleteButtonClick() {
  int Row = ModesGrid.Row();
  // Nothing is selected, or only the title row is.
  if (Row < 1)
    return;
  // The number is read before the row is removed, since it names the mode to delete.
  uint8_t Mode = ModeNumber(ModesGrid.Cells(IndexCol, Row));
  SendCommand<TKVXDeleteEncoderModeCommand>([this] { DeleteEncoderModeDone(); }, Mode);
  // The row is removed at once, before the reply arrives; DeleteEncoderModeDone then reloads the
  // grid or renumbers it.
  ModesGrid.DeleteRow(Row);
}

void TEncoderModesForm::DeleteEncoderModeDone() {
  std::unique_ptr<TKVXDeleteEncoderModeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXDeleteEncoderModeCommand>();
  if (!Command)
    return;
  if (Command->CommandResult()) {
    // The controller's table as it numbers it now, not a guess at its renumbering.
    Command.reset();
    // The reload replaces every row, including the one removed above.
    LoadEncoderModes();
    return;
  }
  ReplyFailed(*Command, "Failed to delete the encoder mode", TThen::Disconnect);
  // After a failure, the remaining rows are numbered again from 1 by their position.
  for (int Row = 1; Row < ModesGrid.RowCount(); ++Row)
    ModesGrid.SetCells(IndexCol, Row, std::to_string(Row));
}

void TEncoderModesForm::ImportButtonClick() {
  // Any row past the title row stops the import, so imported modes never mix with modes already
  // listed.
  if (ModesGrid.RowCount() > 1) {
    kvx::ShowMessage("You need to delete all existing encoder mode entries first.");
    return;
  }
  // IniFileFetched parses the reply; the grid stays empty until the updates are answered.
  SendCommand<TKVXGetFileCommand>([this] { IniFileFetched(); }, IniFileName);
}

void TEncoderModesForm::IniFileFetched() {
  std::unique_ptr<TKVXGetFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  // A failed fetch ends the import without a message.
  if (!Command || !Command->CommandResult())
    return;
  std::string Text;
  Command->GetContents(Text);
  // The command and, two lines below, the raw text are released once the text has been parsed.
  Command.reset();
  kvx::TIniFile Ini = kvx::TIniFile::FromText(Text);
  Text.clear();
  // Reset before counting, so that the count covers only this import's updates.
  PendingImports = 0;
  // Modes run from 1 without gaps: the first mode with none of its keys ends the list.
  for (int Mode = 1; Mode <= MaxMode; ++Mode) {
    // Keys end in the decimal mode number: mode 12 reads leftaction12, rightaction12 and
    // pressaction12, and a missing key reads as empty.
    std::string N = std::to_string(Mode);
    std::string Left = Ini.ReadString(EncoderSection, "leftaction" + N, "");
    std::string Right = Ini.ReadString(EncoderSection, "rightaction" + N, "");
    std::string Press = Ini.ReadString(EncoderSection, "pressaction" + N, "");
    if (Left.empty() && Right.empty() && Press.empty())
      break;
    SendCommand<TKVXUpdateEncoderModeCommand>([this] { ImportModeDone(); },
                                              static_cast<uint8_t>(Mode), Left, Right, Press);
    // Each mode sent here is answered through ImportModeDone, which counts it down.
    ++PendingImports;
  }
  // Only the section imported from is the import's concern; a file without
  // it imports nothing and says nothing.
  std::vector<kvx::TIniFile::TSkippedLine> Skipped = Ini.SkippedIn(EncoderSection);
  if (!Skipped.empty())
    kvx::ShowMessage(SkippedReport(Skipped));
}

void TEncoderModesForm::ImportModeDone() {
  std::unique_ptr<TKVXUpdateEncoderModeCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateEncoderModeCommand>();
  if (!Command)
    return;
  // Counted down for refused modes as well as accepted ones.
  --PendingImports;
  // A mode the controller refused gets no row, and the import goes on quietly.
  if (!Command->CommandResult())
    return;
  // The row comes from the mode number the command carried: the reply for mode 3 sets 4 rows and
  // fills row 3.
  int Row = Command->Index;
  ModesGrid.SetRowCount(Row + 1);
  ModesGrid.SetCells(IndexCol, Row, std::to_string(Row));
  ModesGrid.SetCells(LeftCol, Row, Command->LeftAction);
  ModesGrid.SetCells(RightCol, Row, Command->RightAction);
  ModesGrid.SetCells(PressCol, Row, Command->PressAction);
  // Only the reply that brings the count to zero shows the closing message.
  if (PendingImports == 0)
    kvx::ShowMessage("The encoder modes import is complete. Be sure to save the XML.");
}
