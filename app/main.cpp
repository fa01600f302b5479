// The main window: start-up, settings and the buttons that open a window.
// Its device list, connection and tools live in the main*.cpp beside it.
#include "main.h"

#include "app/about.h"
#include "app/applog.h"
#include "app/bootpatch.h"
#include "app/commandqueue.h"
#include "app/CreateMapsForm.h"
#include "app/datalogsettings.h"
#include "designer/screendesigner.h"
#include "platform/inifile.h"
#include "protocol/cmdthread.h"

TMainForm *MainForm = nullptr;
// Shown in the window caption that FormCreate sets.
const char *const ToolsVersion = "2.00";

// ListBox1 wraps the designed tree view and is built in the initialiser list; the buttons below
// are looked up by their names in the form's layout.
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
  // A click anywhere on the list counts, on a row or not, and so does a
  // selection moved with the keys.
  ListBox1.OnSelectionChange = [this] { ListBox1Click(); };
  ListBox1.OnClick = [this] { ListBox1Click(); };
  ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
  // Connected ahead of the default handler, so ListBox1ButtonPress sees each press before the tree
  // view acts on it.
  ListBox1.View().signal_button_press_event().connect(
      sigc::mem_fun(*this, &TMainForm::ListBox1ButtonPress), false);

  ClearDevices.set_label("Clear Devices");
  ClearDevices.signal_activate().connect(sigc::mem_fun(*this, &TMainForm::ClearDevicesClick));
  // The context menu holds one item; show_all makes it visible before the menu is first popped up.
  PopupMenu1.append(ClearDevices);
  PopupMenu1.show_all();

  ConnectButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::ConnectButtonClick));
  DisconnectButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::DisconnectButtonClick));
  ApplicationLogButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::ApplicationLogButtonClick));
  DatalogRowsButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::DatalogRowsButtonClick));
  ScreenDesignerButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::ScreenDesignerButtonClick));
  AboutButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::AboutButtonClick));
  EditIniButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::EditIniButtonClick));
  Editconfigtxtbutton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::EditconfigtxtbuttonClick));
  ChooseTimezoneButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::ChooseTimezoneButtonClick));
  CreateVault->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::CreateVaultClick));
  RebootDevice->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::RebootDeviceClick));
  PatchBootImageButton->signal_clicked().connect(
      sigc::mem_fun(*this, &TMainForm::PatchBootImageButtonClick));
  CreateMapsButton->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::CreateMapsButtonClick));
  SoftwareUpdate->signal_clicked().connect(sigc::mem_fun(*this, &TMainForm::SoftwareUpdateClick));
}

TMainForm::~TMainForm() {
  // The listener first: its last hand-over may still reach the list box.
  FUDPThread.reset();
  // Each global pointer is cleared right after the object it points to is destroyed, so code that
  // checks it finds null rather than a freed object.
  UDPThread = nullptr;
  OwnedMapsForm.reset();
  MapsForm = nullptr;
  OwnedPatchForm.reset();
  PatchForm = nullptr;
}

void TMainForm::FormCreate() {
  SetCaption(std::string("KVX Tools v") + ToolsVersion);
  // Settings are read first because the listener binds BroadcastPort as it is built. The patch and
  // maps windows are created and owned here, so their global pointers are set only from this point
  // on.
  ReadSettings();
  FUDPThread = std::make_unique<TMyUDPThread>(BroadcastPort);
  UDPThread = FUDPThread.get();
  OwnedPatchForm = std::make_unique<TPatchForm>();
  PatchForm = OwnedPatchForm.get();
  OwnedMapsForm = std::make_unique<TMapsForm>();
  MapsForm = OwnedMapsForm.get();
  MapsForm->FormCreate();
  Connected = false;
  FilesDir.clear();
  // Started last, after Connected and FilesDir are reset.
  StartFileServer();
}

void TMainForm::ReadSettings() {
  // A key that is missing falls back to its default; each port stays decimal text, the form
  // TDatagramThread::Start takes.
  kvx::TIniFile Ini = kvx::TIniFile::FromFile("kvxtools.ini");
  BroadcastPort = Ini.ReadString("general", "broadcastport", "9000");
  ServerPort = Ini.ReadString("general", "serverport", "3456");
  SyslogPort = Ini.ReadString("general", "syslogport", "6868");
}

// Device log.

void TMainForm::ApplicationLogButtonClick() {
  // Asks the controller to start its application log; the window opens in the reply handler.
  SendCommand<TKVXControlAppLogCommand>([this] { AppLogStartDone(); }, 1);
}

void TMainForm::AppLogStartDone() {
  // The window opens whatever the controller answered.
  std::unique_ptr<TKVXControlAppLogCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXControlAppLogCommand>();
  AppLogForm->Show();
}

void TMainForm::DatalogRowsButtonClick() { DatalogForm->Show(); }
void TMainForm::ScreenDesignerButtonClick() { ScreenDesigner->Show(); }

void TMainForm::AboutButtonClick() { AboutForm->ShowModal(); }

// PatchForm and MapsForm exist only after FormCreate, which these two handlers rely on.
void TMainForm::PatchBootImageButtonClick() { PatchForm->Show(); }

void TMainForm::CreateMapsButtonClick() { MapsForm->Show(); }
