// The main window: settings, the device list fed by the discovery thread, the
// controller connection and one button per tool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/datagramthread.h"
#include "platform/form.h"
#include "platform/listbox.h"
#include "protocol/kvxprotocol.h"

using TDateTime = std::chrono::steady_clock::time_point;

// One controller heard on the broadcast port since the last clear.
struct TDeviceEntry {
  std::string Host;
  std::string Display;
  std::string Detail2;
  std::string Detail3;
  TDateTime FirstSeen;
  TDateTime LastSeen;
};

// Receives the controllers' announcements and keeps the list of them.
class TMyUDPThread : public TDatagramThread {
public:
  // A controller silent for longer than this is marked.
  static constexpr std::chrono::milliseconds HeartbeatLimit{15000};

  // GUI thread. Starts listening on BroadcastPort at once, and the heartbeat timer.
  explicit TMyUDPThread(const std::string &BroadcastPort);
  ~TMyUDPThread() override;

  // GUI thread, for one datagram.
  void ProcessAnnouncement(const std::string &Text);
  // The heartbeat timer's handler (every 1000 ms).
  void CheckHeartbeats();
  // Forgets every controller and empties the list box.
  void ClearDeviceList();

  const std::vector<std::unique_ptr<TDeviceEntry>> &DeviceList() const { return FDeviceList; }
  // The clock of FirstSeen and LastSeen; tests move it.
  std::function<TDateTime()> Now = [] { return std::chrono::steady_clock::now(); };

protected:
  void Dispatch(const std::string &Datagram) override;

private:
  // Step 5 of an announcement, also the timer's pass; DeviceListLock is held.
  void MarkSilentDevices();

  std::string FLastDatagram;
  std::vector<std::unique_ptr<TDeviceEntry>> FDeviceList;
  sigc::connection FHeartbeatTimer;
};

class TMainForm : public kvx::TForm {
public:
  TMainForm();
  ~TMainForm() override;

  // Runs once the global MainForm is set.
  void FormCreate();
  // Reads the three ports from kvxtools.ini in the current folder.
  void ReadSettings();

  // Device list (discovery).
  void ListBox1Click();
  void ListBox1DblClick();
  void ClearDevicesClick();
  void ClearDeviceListBox();

  // Connection life cycle.
  void ConnectButtonClick();
  void DeviceConnected();
  void VersionDone();
  void DisconnectButtonClick();
  void LogoutDone();
  void SetDisconnectedState();
  // After every reply handler: a connection that Used's command left unusable
  // while it is the open one ends here, with one message, unless a disconnect
  // is already under way.
  void CheckConnection(const TSocketPtr &Used);
  // True when CheckConnection will end the connection Used and say so; a
  // handler then leaves its own failure message out.
  bool ConnectionLost(const TSocketPtr &Used) const;

  // Device maintenance tools.
  void EditIniButtonClick();
  void EditconfigtxtbuttonClick();
  void EditDeviceFile(const std::string &DevicePath);
  void DeviceFileFetched();
  void DeviceFileUploadDone();
  void ChooseTimezoneButtonClick();
  void TimezoneListDone();
  void TimezoneSetDone();
  void CreateVaultClick();
  void VaultProgress();
  void VaultDone();
  void RebootDeviceClick();
  void DeviceRebootDone();

  // Device log.
  void ApplicationLogButtonClick();
  void AppLogStartDone();

  void ScreenDesignerButtonClick();
  void AboutButtonClick();

  bool Connected = false;
  int16_t DeviceProtocolVersion = 0;
  uint8_t DeviceId = 0;
  std::string FilesDir;
  std::string EditBuffer;
  std::string BroadcastPort;
  std::string ServerPort;
  std::string SyslogPort;

  kvx::TListBox ListBox1;
  Gtk::Button *ConnectButton;
  Gtk::Button *DisconnectButton;
  Gtk::Button *PatchBootImageButton;
  Gtk::Button *CreateMapsButton;
  Gtk::Button *ScreenDesignerButton;
  Gtk::Button *DatalogRowsButton;
  Gtk::Button *ChooseTimezoneButton;
  Gtk::Button *EditIniButton;
  Gtk::Button *Editconfigtxtbutton;
  Gtk::Button *CreateVault;
  Gtk::Button *RebootDevice;
  Gtk::Button *SoftwareUpdate;
  Gtk::Button *ApplicationLogButton;
  Gtk::Button *AboutButton;
  Gtk::Menu PopupMenu1;
  Gtk::MenuItem ClearDevices;

private:
  friend class TMyUDPThread;

  // Row i of ListBox1 shows entry i of the device list.
  TDeviceEntry *ListBox1SelectedEntry();
  bool ListBox1ButtonPress(GdkEventButton *Event);

  std::unique_ptr<TMyUDPThread> FUDPThread;
  // The host the version check belongs to, for the connected caption.
  std::string FConnectedHost;
  // The connection a logout was queued for; a lost connection is then
  // already being ended.
  std::weak_ptr<kvx::TcpClient> FLoggingOut;
};

extern TMainForm *MainForm;
extern TMyUDPThread *UDPThread;
// Guards the device list and ListBox1; taken in the GUI thread only.
extern std::mutex DeviceListLock;

// The texts the toolkit shows.
extern const char *const ToolsVersion;
