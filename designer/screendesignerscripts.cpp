// Script editing: the three page-set scripts, page scripts and gauge script
// properties, each in a controller file or inline. A file is fetched, edited
// in the modal script editor and uploaded again; then the controller is told
// what else changed.
#include "screendesigner.h"

#include <cctype>

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/scriptedit.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

namespace {

// The folder every script file name is fetched from and uploaded to.
const char *const ScriptFolder = "c:\\scripts\\";
// Offered in the editor whenever the fetched script is empty.
const char *const StartupTemplate = "program startup;\r\nbegin\r\nend.\r\n";
const char *const GlobalTemplate = "program globalscript;\r\nbegin\r\nend.\r\n";
const char *const DataRowTemplate = "program datarowscript;\r\nbegin\r\nend.\r\n";
const char *const PageTemplate = "program pagescript;\r\nbegin\r\nend.";

// The template of a gauge script property, by its exact name.
std::string GaugeTemplate(const std::string &Property) {
  // The match is exact and case-sensitive. Any other property name gives an empty template, so the
  // editor stays empty.
  if (Property == "ActionScript")
    return "program action;\r\nbegin\r\nend.";
  if (Property == "ColourScript")
    return "function colourname : string;\r\nbegin\r\n  Result := 'blackwhite';\r\nend;\r\n\r\n"
           "begin\r\nend.";
  if (Property == "FlashScript")
    return "function flashexpression : integer;\r\nbegin\r\n  Result := 250;\r\nend;\r\n\r\n"
           "begin\r\nend.";
  if (Property == "BooleanScript")
    return "function booleanexpression : boolean;\r\nbegin\r\n  Result := true;\r\nend;\r\n\r\n"
           "begin\r\nend.";
  return "";
}

// A script text names a controller file when it ends in ".pas", in any case.
bool IsScriptFile(const std::string &Text) {
  // For example, "gauge.PAS" and "x.pas" name files, while a text shorter than four characters
  // never does.
  if (Text.size() < 4)
    return false;
  std::string End = Text.substr(Text.size() - 4);
  for (char &C : End)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return End == ".PAS";
}

// The single editor component shared by every script edit. Each fetch clears it first, so a
// missing or failed file leaves it empty for the template.
kvx::TSourceEditor &Editor() { return ScriptEditor->SynEdit1; }

// Queues a command built in advance, with the reply handler it was built with.
void QueueFollowUp(std::unique_ptr<TKVXCommand> Command) {
  // The handler is moved out of the command first, because the command itself is moved into
  // SendCommand.
  TGUICallback Handler = std::move(Command->GUICallback);
  SendCommand(std::move(Command), std::move(Handler));
}

} // namespace

// Page-set scripts.

std::unique_ptr<TKVXCommand> TScreenDesigner::PageSettingsCommand() const {
  // A snapshot of the current size, the three script names and the maps group, taken at the time
  // of the call. Changing a member afterwards does not alter a record already built.
  return NewCommand<TKVXUpdatePageDimensionsCommand>(PageWidth, PageHeight, GlobalScript,
                                                     StartupScript, DataRowScript,
                                                     EngineMapsGroup);
}

// Name refers to the member itself, so the typed name replaces it before the settings record is
// built. A cancelled prompt returns before any command is made.
void TScreenDesigner::PagesetScriptItem(const char *Title, const char *Prompt, std::string &Name,
                                        void (TScreenDesigner::*SettingsDone)(),
                                        const char *Template) {
  if (!kvx::InputQuery(Title, Prompt, Name))
    return;
  // Built now, with the new name, and sent only once the script is uploaded.
  std::unique_ptr<TKVXCommand> Settings = PageSettingsCommand();
  // The reply handler rides on the settings command and is queued with it by QueueFollowUp once
  // the upload succeeds.
  Settings->GUICallback = [this, SettingsDone] { (this->*SettingsDone)(); };
  EditPagesetScript(Name, std::move(Settings), Template);
}

void TScreenDesigner::StartupScriptButtonClick() {
  PagesetScriptItem("Startup Script", "Specify Startup Script name", StartupScript,
                    &TScreenDesigner::StartupScriptSettingsDone, StartupTemplate);
}

void TScreenDesigner::GlobalScriptButtonClick() {
  PagesetScriptItem("Global Script", "Specify Global Script name", GlobalScript,
                    &TScreenDesigner::GlobalScriptSettingsDone, GlobalTemplate);
}

void TScreenDesigner::DataRowScriptItemClick() {
  PagesetScriptItem("Data Row Script", "Specify Data Row Script name", DataRowScript,
                    &TScreenDesigner::DataRowScriptSettingsDone, DataRowTemplate);
}

void TScreenDesigner::EditPagesetScript(const std::string &Name,
                                        std::unique_ptr<TKVXCommand> FollowUp,
                                        const std::string &Template) {
  // Cleared so that, when the fetch yields nothing, the editor is empty and receives the template.
  Editor().Clear();
  std::unique_ptr<TKVXGetFileCommand> Fetch = NewCommand<TKVXGetFileCommand>(ScriptFolder + Name);
  Fetch->FollowUpCommand = std::move(FollowUp);
  // The template travels with the fetch and is read back in PagesetScriptFetched.
  Fetch->TagText = Template;
  SendCommand(std::move(Fetch), [this] { PagesetScriptFetched(); });
}

bool TScreenDesigner::LoadFetchedScript(const TKVXGetFileCommand &Fetch) {
  std::string Text;
  Fetch.GetContents(Text);
  return ScriptEditor->LoadText(Text, &ScriptEditor->PascalHighlighter);
}

// The follow-up command goes with the fetch wherever the chain stops.
void TScreenDesigner::PagesetScriptFetched() {
  std::unique_ptr<TKVXGetFileCommand> Fetch =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  if (!Fetch)
    return;
  // A failed fetch disconnects, and the follow-up settings record is dropped along with it.
  if (!Fetch->CommandResult()) {
    ReplyFailed(*Fetch, "Unable to download script", TThen::Disconnect);
    return;
  }
  Editor().SetHighlighter(&ScriptEditor->PascalHighlighter);
  // A nonzero fetch result still opens the editor; since it was cleared, it then shows the
  // template. A script that LoadFetchedScript refuses stops the chain.
  if (Fetch->Result() != 0)
    Memo1.Add("Failed to get script");
  else if (!LoadFetchedScript(*Fetch))
    return;
  if (Editor().IsEmpty())
    Editor().SetText(Fetch->TagText);
  // When the editor is cancelled, nothing is uploaded and the settings record is dropped.
  if (ScriptEditor->ShowModal() != kvx::mrOK)
    return;
  // The text is kept in the ScriptText member, and the upload is given a pointer into it and its
  // size.
  ScriptText = Editor().Text();
  std::unique_ptr<TKVXPutFileCommand> Upload = NewCommand<TKVXPutFileCommand>(
      Fetch->RemoteName, ScriptText.data(), static_cast<uint32_t>(ScriptText.size()));
  Upload->FollowUpCommand = std::move(Fetch->FollowUpCommand);
  SendCommand(std::move(Upload), [this] { PagesetScriptUploadDone(); });
}

void TScreenDesigner::PagesetScriptUploadDone() {
  std::unique_ptr<TKVXPutFileCommand> Upload =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  if (!Upload)
    return;
  if (!Upload->CommandResult()) {
    ReplyFailed(*Upload, "Unable to upload script", TThen::Disconnect);
    return;
  }
  // The settings record goes out only after the upload is accepted.
  if (Upload->FollowUpCommand)
    QueueFollowUp(std::move(Upload->FollowUpCommand));
}

// The shared reply for the startup and global script records; a refusal disconnects.
void TScreenDesigner::ScriptSettingsDone() {
  std::unique_ptr<TKVXUpdatePageDimensionsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageDimensionsCommand>();
  if (Command && !Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to update page dimensions", TThen::Disconnect);
  }
}

void TScreenDesigner::StartupScriptSettingsDone() { ScriptSettingsDone(); }

void TScreenDesigner::GlobalScriptSettingsDone() { ScriptSettingsDone(); }

void TScreenDesigner::DataRowScriptSettingsDone() {
  std::unique_ptr<TKVXUpdatePageDimensionsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageDimensionsCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to update page dimensions");
    return;
  }
  // Once the record is accepted, the controller is asked to recompile the data row script. A
  // refusal at either step is reported without disconnecting.
  SendCommand<TKVXRecompileDataRowScriptCommand>([this] { RecompileDataRowScriptDone(); });
}

void TScreenDesigner::RecompileDataRowScriptDone() {
  std::unique_ptr<TKVXRecompileDataRowScriptCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXRecompileDataRowScriptCommand>();
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Unable to recompile the data row script");
}

// Page scripts.

void TScreenDesigner::PageGridSelectEditor(int Col, int, kvx::TCellEditorChoice &Choice) {
  // Only the script column gets an ellipsis button.
  if (Col == 2)
    Choice.Kind = kvx::TCellEditorKind::Ellipsis;
}

void TScreenDesigner::PageGridEditButtonClick() {
  int Row = PageGrid.Row();
  if (Row < 1)
    return;
  std::string Script = PageGrid.Cells(2, Row);
  // A name ending in ".pas" is fetched from the controller; any other text is edited inline as the
  // script itself.
  ScriptIsFile = IsScriptFile(Script);
  if (ScriptIsFile) {
    // The record goes out once the edit is over, with whatever the cell then holds.
    SavedPageScript.clear();
    Editor().Clear();
    SendCommand<TKVXGetFileCommand>([this] { PageScriptFetched(); }, ScriptFolder + Script);
    return;
  }
  // Inline text is edited only if the editor accepts it.
  if (ScriptEditor->LoadText(Script, &ScriptEditor->PascalHighlighter))
    EditPageScript(nullptr);
}

void TScreenDesigner::PageScriptFetched() {
  std::unique_ptr<TKVXGetFileCommand> Fetch =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  if (!Fetch)
    return;
  // Without the file nothing may be edited or uploaded over it.
  if (!Fetch->CommandResult()) {
    ReplyFailed(*Fetch, "Unable to download script", TThen::Disconnect);
    return;
  }
  // A nonzero result still opens the editor, empty, so the page template is offered. Only a script
  // that LoadFetchedScript refuses skips the edit.
  bool Edit = true;
  if (Fetch->Result() != 0)
    Memo1.Add("Failed to get script for " + Fetch->RemoteName);
  else
    Edit = LoadFetchedScript(*Fetch);
  if (Edit)
    EditPageScript(Fetch.get());
  // The grid ended the cell's edit at its ellipsis button; this is where the
  // user's edit of the cell ends.
  PageGridEditingDone();
}

void TScreenDesigner::EditPageScript(const TKVXGetFileCommand *Fetch) {
  Editor().SetHighlighter(&ScriptEditor->PascalHighlighter);
  if (Editor().IsEmpty())
    Editor().SetText(PageTemplate);
  if (ScriptEditor->ShowModal() != kvx::mrOK)
    return;
  // For a script file, only the file is uploaded; the cell keeps its name.
  if (Fetch) {
    ScriptText = Editor().Text();
    SendCommand<TKVXPutFileCommand>([this] { ScriptUploadDone(); }, Fetch->RemoteName,
                                    ScriptText.data(), static_cast<uint32_t>(ScriptText.size()));
    return;
  }
  if (PageGrid.Row() < 1)
    return;
  // For an inline script, the edited text replaces the cell, and the page record with it is sent.
  PageGrid.SetCells(2, PageGrid.Row(), Editor().Text());
  PageGridEditingDone();
}

// Gauge script properties.

void TScreenDesigner::StartGaugeScriptEdit() {
  int Row = PropertyGrid.Row();
  if (Row < 1)
    return;
  std::string Value = PropertyGrid.Cells(2, Row);
  // The same split as for page scripts: a name ending in ".pas" is fetched, and any other text is
  // edited inline.
  ScriptIsFile = IsScriptFile(Value);
  if (ScriptIsFile) {
    Editor().Clear();
    SendCommand<TKVXGetFileCommand>([this] { GaugeScriptFetched(); }, ScriptFolder + Value);
    return;
  }
  if (ScriptEditor->LoadText(Value, &ScriptEditor->PascalHighlighter))
    EditGaugeScript(nullptr);
}

void TScreenDesigner::GaugeScriptFetched() {
  std::unique_ptr<TKVXGetFileCommand> Fetch =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  if (!Fetch)
    return;
  if (!Fetch->CommandResult()) {
    ReplyFailed(*Fetch, "Unable to download script", TThen::Disconnect);
    return;
  }
  if (Fetch->Result() != 0)
    Memo1.Add("Failed to get script for " + Fetch->RemoteName);
  else if (!LoadFetchedScript(*Fetch))
    return;
  EditGaugeScript(Fetch.get());
}

void TScreenDesigner::EditGaugeScript(const TKVXGetFileCommand *Fetch) {
  Editor().SetHighlighter(&ScriptEditor->PascalHighlighter);
  int Row = PropertyGrid.Row();
  // The template is chosen by the property name in column 0.
  if (Editor().IsEmpty() && Row > 0)
    Editor().SetText(GaugeTemplate(PropertyGrid.Cells(0, Row)));
  if (ScriptEditor->ShowModal() != kvx::mrOK)
    return;
  if (Fetch) {
    ScriptText = Editor().Text();
    SendCommand<TKVXPutFileCommand>([this] { ScriptUploadDone(); }, Fetch->RemoteName,
                                    ScriptText.data(), static_cast<uint32_t>(ScriptText.size()));
  } else if (PropertyGrid.Row() > 0) {
    PropertyGrid.SetCells(2, PropertyGrid.Row(), Editor().Text());
  }
  // This runs after either kind of edit. Since the row is marked as a script row,
  // PropertyGridEditingDone sends the value even when it is unchanged.
  PropertyGridEditingDone();
}

// The shared upload reply for page and gauge script files; a refusal disconnects.
void TScreenDesigner::ScriptUploadDone() {
  std::unique_ptr<TKVXPutFileCommand> Upload =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  if (Upload && !Upload->CommandResult())
    ReplyFailed(*Upload, "Unable to upload script", TThen::Disconnect);
}
