// The main window's connection life cycle: connect and version check,
// disconnect and logout, and the connection-bound controls of every window.
#include "main.h"

#include <cstdio>

#include "app/applog.h"
#include "app/commandqueue.h"
#include "app/CreateMapsForm.h"
#include "app/datalogsettings.h"
#include "app/syslog.h"
#include "designer/definitions.h"
#include "designer/editcomposites.h"
#include "designer/encodermodes.h"
#include "designer/mediachooser.h"
#include "designer/newgauge.h"
#include "designer/scriptedit.h"
#include "designer/screendesigner.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

namespace {

// The timeout handed to the single Connect attempt in ConnectButtonClick; there is no retry.
const int ConnectTimeout = 2000;

// The main window's controls that only work with a controller.
std::vector<Gtk::Button *> ToolButtons(TMainForm &F) {
  // DeviceConnected enables and SetDisconnectedState disables exactly this list, so a button added
  // here follows the connection both ways. ConnectButton is left out because its state is always
  // the opposite.
  return {F.ScreenDesignerButton, F.DisconnectButton, F.RebootDevice,    F.ChooseTimezoneButton,
          F.EditIniButton,        F.Editconfigtxtbutton, F.CreateVault, F.SoftwareUpdate,
          F.DatalogRowsButton,    F.ApplicationLogButton};
}

// The designer's controls that only work with a controller.
std::vector<Gtk::Widget *> DesignerControls(TScreenDesigner &D) {
  // The three script items are menu members rather than pointers, hence their addresses.
  // SaveAsButton is not listed: only a disconnect touches it.
  return {D.EditCompositesButton, D.DefinitionsButton,  D.AddPageButton,      D.AddGaugeButton,
          D.DeleteGaugeButton,    D.UseXML,             D.ScreenSizeButton,   D.ScriptsMenuButton,
          D.GaugeLeft,            D.GaugeRight,         D.GaugeUp,            D.GaugeDown,
          D.NewPagesetButton,     D.NightMode,          D.AddFontButton,      D.LinkMapsButton,
          D.EncoderModesButton,   &D.StartupScriptItem, &D.GlobalScriptItem, &D.DataRowScriptItem};
}

// The composites editor's buttons that only work with a controller.
std::vector<Gtk::Button *> CompositesButtons(TEditCompositesForm &F) {
  // Shared by DeviceConnected and SetDisconnectedState, like the two lists above.
  return {F.AddCompositeButton, F.DeleteCompositeButton, F.AddGroup, F.DeleteGroup};
}

} // namespace

// The previous socket handle is dropped first. With no row selected, DeviceSocket then stays null.
void TMainForm::ConnectButtonClick() {
  DeviceSocket.reset();
  std::string Host;
  {
    // Host is copied while the lock is held, so the entry pointer is never used after
    // ClearDeviceList could free it.
    std::lock_guard<std::mutex> Guard(DeviceListLock);
    TDeviceEntry *Entry = ListBox1SelectedEntry();
    if (!Entry)
      return;
    Host = Entry->Host;
  }
  DeviceSocket = std::make_shared<kvx::TcpClient>();
  // A failed attempt leaves DeviceSocket set to an unconnected client. ParsePort only decides
  // whether stderr also gets the malformed-setting note; the message box appears either way.
  if (!DeviceSocket->Connect(Host, ServerPort, ConnectTimeout)) {
    uint16_t Port;
    if (!kvx::ParsePort(ServerPort, Port))
      std::fprintf(stderr, "kvxtools: serverport \"%s\" in kvxtools.ini is not a port number\n",
                   ServerPort.c_str());
    kvx::ShowMessage("Failed to connect. Check the device is connected to your network.");
    return;
  }
  // Saved before the version check because VersionDone builds the connected caption from it.
  FConnectedHost = Host;
  // The controls are enabled before the version reply arrives. A failed check then ends the
  // connection through ReplyFailed with TThen::Disconnect.
  DeviceConnected();
  SendCommand<TKVXGetVersionCommand>([this] { VersionDone(); });
}

void TMainForm::DeviceConnected() {
  // Clearing FLoggingOut keeps a logout still pending for an earlier socket from making
  // ConnectionLost ignore this one.
  Connected = true;
  FLoggingOut.reset();
  ConnectButton->set_sensitive(false);
  for (Gtk::Button *B : ToolButtons(*this))
    B->set_sensitive(true);
  for (Gtk::Widget *W : DesignerControls(*ScreenDesigner))
    W->set_sensitive(true);
  MapsForm->SendTuneButton->set_sensitive(true);
  AddGaugeForm->OKButton->set_sensitive(true);
  for (Gtk::Button *B : CompositesButtons(*EditCompositesForm))
    B->set_sensitive(true);
  // The composite pages and groups of any earlier controller are emptied, so they cannot show as
  // this one's.
  EditCompositesForm->CompositePages.SetRowCount(1);
  EditCompositesForm->GroupsList.Clear();
  MediaForm->AddButton->set_sensitive(true);
  MediaForm->UseButton->set_sensitive(true);
  ScriptEditor->OKButton->set_sensitive(true);
  DefinitionsForm->AddButton->set_sensitive(true);
  DefinitionsForm->DeleteButton->set_sensitive(true);
  EncoderModesForm->AddButton->set_sensitive(true);
  EncoderModesForm->DeleteButton->set_sensitive(true);
}

// A null Command means there is no version command to finish, so nothing happens.
void TMainForm::VersionDone() {
  std::unique_ptr<TKVXGetVersionCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetVersionCommand>();
  if (!Command)
    return;
  if (Command->CommandResult()) {
    SetCaption("KVX Tools (" + FConnectedHost + ") v" + ToolsVersion);
    DeviceId = Command->DeviceId;
    ScreenDesigner->Memo1.Add(Command->DeviceName);
    ScreenDesigner->SetCaption("Screen Designer - Connected to " + Command->DeviceName);
  } else {
    // Recorded only on failure. An equal protocol number means the failure was not a mismatch, so
    // the generic text is shown; otherwise both numbers are quoted, for example "running protocol
    // version 5 … on protocol version 6".
    DeviceProtocolVersion = static_cast<int16_t>(Command->DeviceProtocolVersion);
    if (Command->DeviceProtocolVersion == ProtocolVersion)
      ReplyFailed(*Command, "Unable to get the software version from the controller",
                  TThen::Disconnect);
    else
      ReplyFailed(*Command,
                  std::string("Either the server you are connecting to or this application "
                              "is out of date. Please make sure that both applications are "
                              "from the same release.") +
                      " The Pi is running protocol version " +
                      std::to_string(Command->DeviceProtocolVersion) + " and the " +
                      " tools are on protocol version " + std::to_string(ProtocolVersion) + ".",
                  TThen::Disconnect);
    SetCaption(std::string("KVX Tools v") + ToolsVersion);
  }
  Command.reset();
  if (ScreenDesigner->Visible()) {
    // With the designer open, LoadedPageRow goes back to -1 before ScreenDesignerShow runs again
    // for this outcome.
    ScreenDesigner->LoadedPageRow = -1;
    ScreenDesigner->ScreenDesignerShow();
  }
}

void TMainForm::DisconnectButtonClick() {
  if (!DeviceSocket) {
    SetDisconnectedState();
    return;
  }
  // Weak, so the marker never keeps a closed socket alive. LogoutDone finishes the disconnect once
  // the logout's reply handler runs.
  FLoggingOut = DeviceSocket;
  SendCommand<TKVXLogoutCommand>([this] { LogoutDone(); });
}

void TMainForm::LogoutDone() {
  // A logout that got no answer still ends the connection.
  std::unique_ptr<TKVXLogoutCommand> Command = CommandThread->TakeCurrentCommand<TKVXLogoutCommand>();
  // A late logout of an earlier connection leaves the one made since alone.
  if (Command && ConnectedSince(Command->SocketUsed()))
    return;
  // Close and release happen together, so a later ConnectedSince with no socket returns false.
  if (DeviceSocket) {
    DeviceSocket->CloseSocket();
    DeviceSocket.reset();
  }
  SetDisconnectedState();
}

bool TMainForm::ConnectionLost(const TSocketPtr &Used) const {
  // All five conditions must hold. For example, a socket made unusable by the logout that
  // DisconnectButtonClick queued matches FLoggingOut, so no "lost" message appears for it.
  return Connected && Used && Used == DeviceSocket && Used->Unusable() &&
         FLoggingOut.lock() != Used;
}

bool TMainForm::ConnectedSince(const TSocketPtr &Used) const {
  // With no current socket this is false, so a handler's disconnect goes ahead. With a socket and
  // a null Used it is true.
  return DeviceSocket && DeviceSocket != Used;
}

void TMainForm::DisconnectFrom(const TSocketPtr &Used) {
  if (!ConnectedSince(Used))
    DisconnectButtonClick();
}

void TMainForm::CheckConnection(const TSocketPtr &Used) {
  if (!ConnectionLost(Used))
    return;
  // DisconnectButtonClick sets FLoggingOut to Used before the message, so a second check for the
  // same socket returns early; that is what keeps it to one message.
  DisconnectButtonClick();
  kvx::ShowMessage("The connection to the server has been lost");
}

void TMainForm::SetDisconnectedState() {
  // The app log and datalog windows are closed before Connected turns false.
  if (AppLogForm->Visible())
    AppLogForm->Close();
  if (DatalogForm->Visible())
    DatalogForm->Close();
  Connected = false;
  // Text typed into a designer cell is sent (and reported as not sent) before the grids go.
  ScreenDesigner->EndCellEdits();
  // Each grid is cut back to a single row.
  ScreenDesigner->PageGrid.SetRowCount(1);
  ScreenDesigner->GaugeGrid.SetRowCount(1);
  ScreenDesigner->PropertyGrid.SetRowCount(1);
  for (Gtk::Widget *W : DesignerControls(*ScreenDesigner))
    W->set_sensitive(false);
  ScreenDesigner->SaveAsButton->set_sensitive(false);
  ScreenDesigner->XMLList.Clear();
  // Disabled first, so that unchecking it sends nothing.
  ScreenDesigner->NightMode->set_active(false);
  SyslogForm->Memo1.Clear();
  for (Gtk::Button *B : ToolButtons(*this))
    B->set_sensitive(false);
  AddGaugeForm->OKButton->set_sensitive(false);
  // The casts give the braced list one element type, which the range-for needs.
  for (kvx::TForm *F : {static_cast<kvx::TForm *>(EditCompositesForm),
                        static_cast<kvx::TForm *>(DefinitionsForm),
                        static_cast<kvx::TForm *>(EncoderModesForm),
                        static_cast<kvx::TForm *>(MediaForm)})
    if (F->Visible())
      F->Close();
  for (Gtk::Button *B : CompositesButtons(*EditCompositesForm))
    B->set_sensitive(false);
  DefinitionsForm->DefinitionsGrid.SetRowCount(1);
  EncoderModesForm->ModesGrid.SetRowCount(1);
  EditCompositesForm->CompositePages.SetRowCount(1);
  EditCompositesForm->GroupsList.Clear();
  MediaForm->AddButton->set_sensitive(false);
  MediaForm->UseButton->set_sensitive(false);
  ScriptEditor->OKButton->set_sensitive(false);
  DefinitionsForm->AddButton->set_sensitive(false);
  DefinitionsForm->DeleteButton->set_sensitive(false);
  EncoderModesForm->AddButton->set_sensitive(false);
  EncoderModesForm->DeleteButton->set_sensitive(false);
  ConnectButton->set_sensitive(true);
  MapsForm->SendTuneButton->set_sensitive(false);
  // Unlike the failed version check's caption, this one has no version.
  SetCaption("KVX Tools");
}
