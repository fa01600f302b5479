// The main window's device maintenance tools: editing the controller's ini
// file and the Pi's config.txt, the time zone, the image vault and reboot.
#include "main.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "app/commandqueue.h"
#include "app/timezones.h"
#include "app/vaultprog.h"
#include "designer/scriptedit.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

namespace {

// The zone list's own lookup, which ignores case.
int IndexOfText(const std::vector<std::string> &List, const std::string &Text) {
  // Lengths are compared first because std::equal with three iterators reads Text only as far as
  // Item's length. The unsigned char parameters keep tolower defined for bytes above 127.
  auto Same = [&Text](const std::string &Item) {
    return Item.size() == Text.size() &&
           std::equal(Item.begin(), Item.end(), Text.begin(), [](unsigned char A, unsigned char B) {
             return std::tolower(A) == std::tolower(B);
           });
  };
  auto Found = std::find_if(List.begin(), List.end(), Same);
  // -1 when no zone matches, for example when CurrentZone is empty.
  return Found == List.end() ? -1 : static_cast<int>(Found - List.begin());
}

// "a,,b" gives "a", "" and "b"; a trailing comma adds no empty item, and empty text gives none.
std::vector<std::string> CommaItems(const std::string &Text) {
  std::vector<std::string> Items;
  std::istringstream In(Text);
  for (std::string Item; std::getline(In, Item, ',');)
    Items.push_back(Item);
  return Items;
}

} // namespace

// Device files.

void TMainForm::EditIniButtonClick() { EditDeviceFile("c:\\kvx.ini"); }

void TMainForm::EditconfigtxtbuttonClick() { EditDeviceFile("c:\\config.txt"); }

void TMainForm::EditDeviceFile(const std::string &DevicePath) {
  // The device path goes to the command as the name of the file to fetch; the reply runs
  // DeviceFileFetched.
  SendCommand<TKVXGetFileCommand>([this] { DeviceFileFetched(); }, DevicePath);
}

void TMainForm::DeviceFileFetched() {
  std::unique_ptr<TKVXGetFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetFileCommand>();
  if (!Command)
    return;
  // A failed fetch only reports; no editor opens and the connection stays.
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Error: Unable to get the ini file from the device.");
    return;
  }
  std::string Contents;
  Command->GetContents(Contents);
  // If LoadText declines the contents, the editor is not shown.
  if (!ScriptEditor->LoadText(Contents, &ScriptEditor->IniHighlighter))
    return;
  // A file the controller declined opens empty; OK then creates it.
  ScriptEditor->NoFileLabel->set_visible(Command->Result() != 0);
  int Answer = ScriptEditor->ShowModal();
  // Hidden again after the dialog, so the next edit starts without the label.
  ScriptEditor->NoFileLabel->hide();
  if (Answer != kvx::mrOK)
    return;
  EditBuffer = ScriptEditor->SynEdit1.Text();
  // The upload keeps its own copy: a later edit does not change what it sends.
  SendCommand(NewCommand<TKVXPutFileCommand>(Command->RemoteName, EditBuffer.data(),
                                             static_cast<uint32_t>(EditBuffer.size())),
              [this] { DeviceFileUploadDone(); });
}

void TMainForm::DeviceFileUploadDone() {
  std::unique_ptr<TKVXPutFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  if (!Command)
    return;
  // A command that did not complete also ends the connection. A nonzero Result is only reported.
  if (!Command->CommandResult())
    ReplyFailed(*Command, "Unable to upload ini file", TThen::Disconnect);
  else if (Command->Result() != 0)
    // The controller did not store the file; the connection is still in step.
    ReplyFailed(*Command, "Unable to upload ini file");
}

// Time zone.

void TMainForm::ChooseTimezoneButtonClick() {
  SendCommand<TKVXTimezoneCommand>([this] { TimezoneListDone(); });
}

void TMainForm::TimezoneListDone() {
  std::unique_ptr<TKVXTimezoneCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXTimezoneCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    ReplyFailed(*Command, "Unable to get list of timezones from the device.");
    return;
  }
  TimezoneForm->TimezoneList.SetItems(Command->Zones);
  // The current zone is preselected, matched regardless of case.
  TimezoneForm->TimezoneList.SetItemIndex(IndexOfText(Command->Zones, Command->CurrentZone));
  Command.reset();

  if (TimezoneForm->ShowModal() != kvx::mrOK)
    return;
  int Selected = TimezoneForm->TimezoneList.ItemIndex();
  // OK with no row selected sends nothing.
  if (Selected < 0)
    return;
  SendCommand(
      TKVXTimezoneCommand::CreateSetZone(DeviceSocket, TimezoneForm->TimezoneList.Item(Selected)),
      [this] { TimezoneSetDone(); });
}

void TMainForm::TimezoneSetDone() {
  std::unique_ptr<TKVXTimezoneCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXTimezoneCommand>();
  if (!Command)
    return;
  if (Command->CommandResult())
    kvx::ShowMessage("Timezone successfully updated");
  else
    ReplyFailed(*Command, "Error: Unable to update the timezone");
}

// Image vault.

void TMainForm::CreateVaultClick() {
  if (!kvx::ConfirmYesNo("Create Vault", "Are you sure you want to create the vault?"))
    return;
  // ProgressFunction is set before the command is queued, so VaultProgress handles every progress
  // text, and the window is already showing when the first one arrives.
  std::unique_ptr<TKVXCreateImageVaultCommand> Command = NewCommand<TKVXCreateImageVaultCommand>();
  Command->ProgressFunction = [this] { VaultProgress(); };
  VaultProgressForm->Show();
  SendCommand(std::move(Command), [this] { VaultDone(); });
}

void TMainForm::VaultProgress() {
  TKVXCommand *Command = CommandThread->CurrentCommand();
  if (!Command)
    return;
  // "FILES,120,7" gives SetProgress(120, 7) and "File 7 of 120"; "COMPRESSION,45" gives
  // SetProgress(100, 45). Padding to three keeps a short text from indexing past the end.
  std::vector<std::string> Items = CommaItems(Command->ProgressValue);
  Items.resize(std::max<std::size_t>(Items.size(), 3));
  if (Items[0] == "FILES") {
    VaultProgressForm->SetProgress(kvx::StrToInt(Items[1]), kvx::StrToInt(Items[2]));
    VaultProgressForm->Label1->set_text("File " + Items[2] + " of " + Items[1]);
  } else if (Items[0] == "COMPRESSION") {
    VaultProgressForm->SetProgress(100, kvx::StrToInt(Items[1]));
    VaultProgressForm->Label1->set_text("Compressing vault: " + Items[1] + "% complete");
  } else {
    // Texts of any other kind change nothing and skip the repaint.
    return;
  }
  // The command waits for this handler, so the window repaints only here.
  kvx::ProcessMessages();
}

void TMainForm::VaultDone() {
  std::unique_ptr<TKVXCreateImageVaultCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXCreateImageVaultCommand>();
  if (!Command)
    return;
  // Button1 is enabled whatever the outcome, so the window can always be dismissed.
  VaultProgressForm->Label1->set_text(Command->CommandResult() ? "Vault successfully created"
                                                               : "Failed to create the vault");
  VaultProgressForm->Button1->set_sensitive(true);
}

// Reboot.

void TMainForm::RebootDeviceClick() {
  if (!kvx::ConfirmYesNo("Reboot Device", "Are you sure you want to reboot the device?"))
    return;
  // The reply runs DeviceRebootDone, which ends the connection.
  SendCommand<TKVXRebootDeviceCommand>([this] { DeviceRebootDone(); });
}

void TMainForm::DeviceRebootDone() {
  // The controller goes away whatever it answered.
  std::unique_ptr<TKVXRebootDeviceCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXRebootDeviceCommand>();
  // Only the socket the reboot was sent on is given up, and no message is shown, even for a failed
  // reboot.
  if (Command)
    DisconnectFrom(Command->SocketUsed());
}
