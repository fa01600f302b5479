#include "main.h"

#include <algorithm>
#include <arpa/inet.h>

#include "app/about.h"
#include "app/applog.h"
#include "platform/connectionbound.h"
#include "app/designerhooks.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/process.h"
#include "protocol/cmdthread.h"

TMainForm *MainForm = nullptr;
TMyUDPThread *UDPThread = nullptr;
std::mutex DeviceListLock;
const char *const ToolsVersion = "2.00";

namespace {

const int ConnectTimeout = 2000;

// Comma-separated fields; a field that begins with a double quote runs to the
// closing quote and may hold commas, a doubled quote standing for one.
// Nothing is trimmed.
std::vector<std::string> SplitFields(const std::string &Text) {
  std::vector<std::string> Fields;
  std::size_t I = 0;
  for (;;) {
    std::string Field;
    if (I < Text.size() && Text[I] == '"') {
      ++I;
      while (I < Text.size()) {
        if (Text[I] == '"') {
          if (I + 1 < Text.size() && Text[I + 1] == '"') {
            Field.push_back('"');
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        Field.push_back(Text[I++]);
      }
      // Whatever follows the closing quote up to the next comma is dropped.
      while (I < Text.size() && Text[I] != ',')
        ++I;
    } else {
      while (I < Text.size() && Text[I] != ',')
        Field.push_back(Text[I++]);
    }
    Fields.push_back(Field);
    if (I >= Text.size())
      break;
    ++I; // the comma
  }
  return Fields;
}

std::string RowText(const TDeviceEntry &E) { return E.Host + " " + E.Detail2 + " " + E.Detail3; }

// An address or a host name (RFC 1123 labels), so that the terminal is given a
// host and never an option.
bool IsHostAddressOrName(const std::string &Host) {
  unsigned char Buffer[16];
  if (inet_pton(AF_INET, Host.c_str(), Buffer) == 1 || inet_pton(AF_INET6, Host.c_str(), Buffer) == 1)
    return Host.find('\0') == std::string::npos;
  if (Host.empty() || Host.size() > 253)
    return false;
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Host.find('.', Start);
    std::string Label = Host.substr(Start, End == std::string::npos ? End : End - Start);
    if (Label.empty() || Label.size() > 63 || Label.front() == '-' || Label.back() == '-')
      return false;
    for (char C : Label)
      if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-'))
        return false;
    if (End == std::string::npos)
      return true;
    Start = End + 1;
  }
}

} // namespace

// ---------------------------------------------------------------- discovery

TMyUDPThread::TMyUDPThread(const std::string &BroadcastPort) : TDatagramThread("discovery") {
  Start(BroadcastPort);
  FHeartbeatTimer = Glib::signal_timeout().connect(
      [this] {
        CheckHeartbeats();
        return true;
      },
      1000);
}

TMyUDPThread::~TMyUDPThread() {
  FHeartbeatTimer.disconnect();
  Terminate();
}

void TMyUDPThread::Dispatch(const std::string &Datagram) {
  FLastDatagram = Datagram;
  ProcessAnnouncement(FLastDatagram);
}

void TMyUDPThread::ProcessAnnouncement(const std::string &Text) {
  // An empty datagram names no host to connect to.
  if (Text.empty())
    return;
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  std::vector<std::string> Fields = SplitFields(Text);
  Fields.resize(std::max<std::size_t>(Fields.size(), 3));
  TDateTime Time = Now();
  auto Known = std::find_if(FDeviceList.begin(), FDeviceList.end(),
                            [&](const auto &E) { return E->Host == Fields[0]; });
  if (Known != FDeviceList.end()) {
    TDeviceEntry &E = **Known;
    E.LastSeen = Time;
    E.Display = RowText(E);
    MainForm->ListBox1.SetItem(static_cast<int>(Known - FDeviceList.begin()), E.Display);
  } else {
    auto E = std::make_unique<TDeviceEntry>();
    E->Host = Fields[0];
    E->Detail2 = Fields[1];
    E->Detail3 = Fields[2];
    E->Display = RowText(*E);
    E->FirstSeen = Time;
    E->LastSeen = Time;
    FDeviceList.push_back(std::move(E));
    MainForm->ListBox1.Add(FDeviceList.back()->Display);
  }
  MarkSilentDevices();
}

void TMyUDPThread::CheckHeartbeats() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  MarkSilentDevices();
}

void TMyUDPThread::MarkSilentDevices() {
  TDateTime Time = Now();
  for (std::size_t I = 0; I < FDeviceList.size(); ++I) {
    TDeviceEntry &E = *FDeviceList[I];
    if (Time - E.LastSeen > HeartbeatLimit) {
      E.Display = RowText(E) + " (no heartbeat)";
      MainForm->ListBox1.SetItem(static_cast<int>(I), E.Display);
    }
  }
}

void TMyUDPThread::ClearDeviceList() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  MainForm->ListBox1.Clear();
  FDeviceList.clear();
}

// ---------------------------------------------------------------- main window

TMainForm::TMainForm() : kvx::TForm("MainForm"), ListBox1(*Find<Gtk::TreeView>("ListBox1")) {
  IsMainWindow = true;
  ConnectButton = Find<Gtk::Button>("ConnectButton");
  DisconnectButton = Find<Gtk::Button>("DisconnectButton");
  PatchBootImageButton = Find<Gtk::Button>("PatchBootImageButton");
  CreateMapsButton = Find<Gtk::Button>("CreateMapsButton");
  ScreenDesignerButton = Find<Gtk::Button>("ScreenDesignerButton");
  DatalogRowsButton = Find<Gtk::Button>("DatalogRowsButton");
  ChooseTimezoneButton = Find<Gtk::Button>("ChooseTimezoneButton");
  EditIniButton = Find<Gtk::Button>("EditIniButton");
  Editconfigtxtbutton = Find<Gtk::Button>("Editconfigtxtbutton");
  CreateVault = Find<Gtk::Button>("CreateVault");
  RebootDevice = Find<Gtk::Button>("RebootDevice");
  SoftwareUpdate = Find<Gtk::Button>("SoftwareUpdate");
  ApplicationLogButton = Find<Gtk::Button>("ApplicationLogButton");
  AboutButton = Find<Gtk::Button>("AboutButton");

  ListBox1.View().grab_focus();
  ListBox1.OnSelectionChange = [this] { ListBox1Click(); };
  ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
  ListBox1.View().signal_button_press_event().connect(
      sigc::mem_fun(*this, &TMainForm::ListBox1ButtonPress), false);

  ClearDevices.set_label("Clear Devices");
  ClearDevices.signal_activate().connect(sigc::mem_fun(*this, &TMainForm::ClearDevicesClick));
  PopupMenu1.append(ClearDevices);
  PopupMenu1.show_all();

  ConnectButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::ConnectButtonClick));
  DisconnectButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::DisconnectButtonClick));
  ApplicationLogButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::ApplicationLogButtonClick));
  AboutButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::AboutButtonClick));

  TConnectionBound::Register(
      TConnectionBoundWindow::MainForm,
      [this] {
        ConnectButton->set_sensitive(false);
        for (Gtk::Button *B : {ScreenDesignerButton, DisconnectButton, RebootDevice,
                               ChooseTimezoneButton, EditIniButton, Editconfigtxtbutton,
                               CreateVault, SoftwareUpdate, DatalogRowsButton,
                               ApplicationLogButton})
          B->set_sensitive(true);
      },
      [this] {
        ConnectButton->set_sensitive(true);
        for (Gtk::Button *B : {ScreenDesignerButton, DisconnectButton, RebootDevice,
                               ChooseTimezoneButton, EditIniButton, Editconfigtxtbutton,
                               CreateVault, SoftwareUpdate, DatalogRowsButton,
                               ApplicationLogButton})
          B->set_sensitive(false);
        SetCaption("KVX Tools");
      });
}

TMainForm::~TMainForm() {
  TConnectionBound::Unregister(TConnectionBoundWindow::MainForm);
  // The listener first: its last hand-over may still reach the list box.
  FUDPThread.reset();
  UDPThread = nullptr;
}

void TMainForm::FormCreate() {
  SetCaption(std::string("KVX Tools v") + ToolsVersion);
  ReadSettings();
  FUDPThread = std::make_unique<TMyUDPThread>(BroadcastPort);
  UDPThread = FUDPThread.get();
  Connected = false;
  FilesDir.clear();
}

void TMainForm::ReadSettings() {
  kvx::TIniFile Ini = kvx::TIniFile::FromFile("kvxtools.ini");
  BroadcastPort = Ini.ReadString("general", "broadcastport", "9000");
  ServerPort = Ini.ReadString("general", "serverport", "3456");
  SyslogPort = Ini.ReadString("general", "syslogport", "6868");
}

TDeviceEntry *TMainForm::ListBox1SelectedEntry() {
  int Index = ListBox1.ItemIndex();
  if (!UDPThread || Index < 0 || Index >= static_cast<int>(UDPThread->DeviceList().size()))
    return nullptr;
  return UDPThread->DeviceList()[Index].get();
}

bool TMainForm::ListBox1ButtonPress(GdkEventButton *Event) {
  if (Event->type == GDK_BUTTON_PRESS && Event->button == 3) {
    PopupMenu1.popup(Event->button, Event->time);
    return true;
  }
  return false;
}

// Device list.

void TMainForm::ListBox1Click() { ConnectButton->set_sensitive(ListBox1SelectedEntry() && !Connected); }

void TMainForm::ListBox1DblClick() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  TDeviceEntry *Entry = ListBox1SelectedEntry();
  if (!Entry || !IsHostAddressOrName(Entry->Host))
    return;
  kvx::StartProgram({"/usr/bin/putty", "-fn", "Monospace 10", "-telnet", "-P", "23", Entry->Host});
}

void TMainForm::ClearDevicesClick() { UDPThread->ClearDeviceList(); }

void TMainForm::ClearDeviceListBox() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  ListBox1.Clear();
}

// Connection life cycle.

void TMainForm::ConnectButtonClick() {
  DeviceSocket.reset();
  std::string Host;
  {
    std::lock_guard<std::mutex> Guard(DeviceListLock);
    TDeviceEntry *Entry = ListBox1SelectedEntry();
    if (!Entry)
      return;
    Host = Entry->Host;
  }
  DeviceSocket = std::make_shared<kvx::TcpClient>();
  if (!DeviceSocket->Connect(Host, ServerPort, ConnectTimeout)) {
    uint16_t Port;
    if (!kvx::ParsePort(ServerPort, Port))
      kvx::ShowMessage("Failed to connect: the server port \"" + ServerPort +
                       "\" (serverport in kvxtools.ini) is not a port number.");
    else
      kvx::ShowMessage("Failed to connect. Check the device is connected to your network.");
    return;
  }
  FConnectedHost = Host;
  DeviceConnected();
  auto *Command = new TKVXGetVersionCommand(DeviceSocket);
  Command->GUICallback = [this] { VersionDone(); };
  CommandThread->QueueCommand(Command);
}

void TMainForm::DeviceConnected() {
  Connected = true;
  TConnectionBound::Connect();
}

void TMainForm::VersionDone() {
  std::unique_ptr<TKVXGetVersionCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXGetVersionCommand>();
  if (!Command)
    return;
  if (Command->CommandResult()) {
    SetCaption("KVX Tools (" + FConnectedHost + ") v" + ToolsVersion);
    DeviceId = Command->DeviceId;
    if (DesignerHooks.AddLogLine)
      DesignerHooks.AddLogLine(Command->DeviceName);
    if (DesignerHooks.SetCaption)
      DesignerHooks.SetCaption("Screen Designer - Connected to " + Command->DeviceName);
  } else {
    DeviceProtocolVersion = static_cast<int16_t>(Command->DeviceProtocolVersion);
    if (Command->DeviceProtocolVersion == ProtocolVersion)
      kvx::ShowMessage("Unable to get the software version from the controller");
    else
      kvx::ShowMessage(std::string("Either the server you are connecting to or this application "
                                   "is out of date. Please make sure that both applications are "
                                   "from the same release.") +
                       " The Pi is running protocol version " +
                       std::to_string(Command->DeviceProtocolVersion) + " and the " +
                       " tools are on protocol version " + std::to_string(ProtocolVersion) + ".");
    DisconnectButtonClick();
    SetCaption(std::string("KVX Tools v") + ToolsVersion);
  }
  Command.reset();
  if (DesignerHooks.ReloadWhileVisible)
    DesignerHooks.ReloadWhileVisible();
}

void TMainForm::DisconnectButtonClick() {
  if (!DeviceSocket) {
    SetDisconnectedState();
    return;
  }
  auto *Command = new TKVXLogoutCommand(DeviceSocket);
  Command->GUICallback = [this] { LogoutDone(); };
  CommandThread->QueueCommand(Command);
}

void TMainForm::LogoutDone() {
  // A logout that got no answer still ends the connection.
  std::unique_ptr<TKVXLogoutCommand> Command = CommandThread->TakeCurrentCommand<TKVXLogoutCommand>();
  if (DeviceSocket) {
    DeviceSocket->CloseSocket();
    DeviceSocket.reset();
  }
  SetDisconnectedState();
}

void TMainForm::SetDisconnectedState() {
  Connected = false;
  TConnectionBound::Disconnect();
}

// Device log.

void TMainForm::ApplicationLogButtonClick() {
  auto *Command = new TKVXControlAppLogCommand(DeviceSocket, 1);
  Command->GUICallback = [this] { AppLogStartDone(); };
  CommandThread->QueueCommand(Command);
}

void TMainForm::AppLogStartDone() {
  // The window opens whatever the controller answered.
  std::unique_ptr<TKVXControlAppLogCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXControlAppLogCommand>();
  AppLogForm->Show();
}

void TMainForm::AboutButtonClick() { AboutForm->ShowModal(); }
