// Page sets: the list of page-set files, switching to one and creating one
// (both offer a reboot), saving the running set under a name with its
// progress window, and the page-set settings (screen size, engine maps group).
#include "screendesigner.h"

#include "app/commandqueue.h"
#include "app/main.h"
#include "designer/pagesave.h"
#include "designer/screensize.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/textcodec.h"
#include "protocol/cmdthread.h"

// On success, fills the XML list with the controller's page-set files and shows the file in use as
// the current text. A failure disconnects without a message of its own.
void TScreenDesigner::PagesXMLListDone() {
  std::unique_ptr<TKVXGetPagesXMLListCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetPagesXMLListCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "", TThen::Disconnect);
    return;
  }
  XMLList.SetItems(Command->XMLFiles);
  XMLList.SetText(Command->CurrentXML);
}

void TScreenDesigner::UseXMLClick() {
  // A negative index means no file is chosen from the list, so nothing is sent.
  int Index = XMLList.ItemIndex();
  if (Index < 0)
    return;
  Memo1.Clear();
  SendCommand<TKVXSetPagesXMLCommand>([this] { UseXMLDone(); }, XMLList.Item(Index));
}

void TScreenDesigner::UseXMLDone() {
  std::unique_ptr<TKVXSetPagesXMLCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSetPagesXMLCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to switch to the chosen XML file", TThen::Disconnect);
    return;
  }
  Memo1.Add("XML Pages has been updated to use " + Command->FileName);
  Memo1.Add("Reboot required to put into effect.");
  // The reply is released before the reboot question, since the dialog can queue the reboot
  // command.
  Command.reset();
  AskReboot();
}

void TScreenDesigner::NewPagesetButtonClick() {
  std::string FileName;
  // A new page set is made with the same command used for switching, naming the typed file. A
  // cancelled or empty name sends nothing.
  if (!kvx::InputQuery("Enter filename", "Filename", FileName) || FileName.empty())
    return;
  SendCommand<TKVXSetPagesXMLCommand>([this] { NewPagesetDone(); }, FileName);
}

void TScreenDesigner::NewPagesetDone() {
  std::unique_ptr<TKVXSetPagesXMLCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSetPagesXMLCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to create new page set", TThen::Disconnect);
    return;
  }
  Command.reset();
  AskReboot();
}

void TScreenDesigner::AskReboot() {
  if (kvx::ConfirmYesNo("Reboot Device",
                        "Do you want to reboot the device now to use the selected XML file?"))
    SendCommand<TKVXRebootDeviceCommand>([this] { RebootDone(); });
}

void TScreenDesigner::RebootDone() {
  std::unique_ptr<TKVXRebootDeviceCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXRebootDeviceCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "The server did not respond to the reboot request. Try a power reset.",
                TThen::Disconnect);
    return;
  }
  // The controller announces itself again once it has restarted.
  MainForm->DisconnectButtonClick();
  UDPThread->ClearDeviceList();
  MainForm->ClearDeviceListBox();
}

void TScreenDesigner::SaveAsButtonClick() {
  // The suggested name is the file currently shown in the XML list.
  SaveFileName = XMLList.Text();
  if (!kvx::InputQuery("Enter filename:", "Filename", SaveFileName))
    return;
  if (SaveFileName.empty()) {
    kvx::ShowMessage("Enter a filename in the box first");
    return;
  }
  // One page per grid row below the titles; this count is also the progress bar's maximum.
  int32_t PageCount = PageGrid.RowCount() - 1;
  std::unique_ptr<TKVXSaveXMLCommand> Command =
      NewCommand<TKVXSaveXMLCommand>(SaveFileName, PageCount);
  // The raw pointer identifies this save, so PageSavedProgress can ignore progress from any other
  // command.
  SavingCommand = Command.get();
  PageSaveForm->Label1->set_text("Saving Page:");
  PageSaveForm->ProgressBar1.SetMax(PageCount);
  PageSaveForm->ProgressBar1.SetPosition(0);
  Command->ProgressFunction = [this] { PageSavedProgress(); };
  // One save at a time: the next may start once this one's reply arrived.
  SaveAsButton->set_sensitive(false);
  // The progress window's button stays disabled until the save's reply arrives.
  PageSaveForm->Button1->set_sensitive(false);
  PageSaveForm->Show();
  SendCommand(std::move(Command), [this] { SaveXMLDone(); });
}

void TScreenDesigner::PageSavedProgress() {
  // The progress is that of the command running now, which is this save.
  const auto *Command = dynamic_cast<const TKVXSaveXMLCommand *>(CommandThread->CurrentCommand());
  if (!Command || Command != SavingCommand)
    return;
  // ProgressValue is a zero-based page number in text. For example, "2" gives row 3, whose name
  // (column 1) is shown and whose value becomes the bar position. A page number outside the grid
  // shows an empty name.
  int Page = kvx::StrToInt(Command->ProgressValue);
  int Row = Page + 1;
  PageSaveForm->Label2->set_text(
      Row >= 1 && Row < PageGrid.RowCount() ? kvx::DisplayText(PageGrid.Cells(1, Row)) : "");
  PageSaveForm->ProgressBar1.SetPosition(Row);
  Memo1.Add("Page " + Command->ProgressValue + " saved");
  // Pumps pending events so the progress window repaints while the save is still running.
  kvx::ProcessMessages();
}

void TScreenDesigner::SaveXMLDone() {
  std::unique_ptr<TKVXSaveXMLCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXSaveXMLCommand>();
  if (!Command)
    return;
  // Cleared first, so any progress reported afterwards no longer matches.
  SavingCommand = nullptr;
  PageSaveForm->Label2->set_text("");
  if (Command->CommandResult()) {
    // A new file name is added to the list once; saving under an existing name does not add it
    // again.
    if (!XMLList.Contains(SaveFileName))
      XMLList.Add(SaveFileName);
    PageSaveForm->Label1->set_text(kvx::DisplayText("Saved to c:\\pagesxml\\" + SaveFileName));
    // The Save As button is enabled again only after a successful save; the progress window's
    // button is enabled again in both cases.
    SaveAsButton->set_sensitive(true);
  } else {
    PageSaveForm->Label1->set_text("Unable to save the XML on the device");
    // No box of its own: a lost connection is told by the main window.
    ReplyFailed(*Command, "", TThen::Disconnect);
  }
  PageSaveForm->Button1->set_sensitive(true);
}

void TScreenDesigner::ScreenSizeButtonClick() {
  ScreenSizeForm->PageWidthEdit->set_text(std::to_string(PageWidth));
  ScreenSizeForm->PageHeightEdit->set_text(std::to_string(PageHeight));
  if (ScreenSizeForm->ShowModal() != kvx::mrOK)
    return;
  // The typed width and height replace the stored values before the whole settings record, scripts
  // and maps group included, is built and sent.
  PageWidth = kvx::StrToInt(ScreenSizeForm->PageWidthEdit->get_text());
  PageHeight = kvx::StrToInt(ScreenSizeForm->PageHeightEdit->get_text());
  SendCommand(PageSettingsCommand(), [this] { PageDimensionsDone(); });
}

void TScreenDesigner::PageDimensionsDone() {
  std::unique_ptr<TKVXUpdatePageDimensionsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageDimensionsCommand>();
  if (Command && !Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to update page dimensions", TThen::Disconnect);
  }
}

void TScreenDesigner::LinkMapsButtonClick() {
  if (!kvx::InputQuery("Engine Maps Group Name",
                       "Enter the engine maps group name for this pageset.\r\n"
                       "If you change this name, you must re-send the maps:",
                       EngineMapsGroup))
    return;
  // The edited group name goes out in the full settings record, along with the current size and
  // script names.
  SendCommand(PageSettingsCommand(), [this] { MapsGroupDone(); });
}

void TScreenDesigner::MapsGroupDone() {
  std::unique_ptr<TKVXUpdatePageDimensionsCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdatePageDimensionsCommand>();
  // A refusal here is reported without disconnecting.
  if (Command && !Command->CommandResult())
    ReplyFailed(*Command, "Failed to set the Map group name for this pageset");
}
