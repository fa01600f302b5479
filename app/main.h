// The main window: settings, the device list fed by the discovery thread, the
// controller connection and one button per tool.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtkmm.h>

#include "platform/datagramthread.h"
#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/httpfiles.h"
#include "platform/listbox.h"
#include "protocol/kvxprotocol.h"

using TDateTime = std::chrono::steady_clock::time_point;

class TPatchForm;
class TMapsForm;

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
class TMyUDPThread : public kvx::TDatagramThread {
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
  void Dispatch(const std::vector<std::string> &Batch) override;

private:
  // Step 5 of an announcement, also the timer's pass; DeviceListLock is held.
  void MarkSilentDevices();
  // Row Index shows Text; written only when it changes, so a quiet list is
  // not repainted every second.
  void ShowEntry(std::size_t Index, std::string Text);

  std::string FLastDatagram;
  std::vector<std::unique_ptr<TDeviceEntry>> FDeviceList;
  sigc::connection FHeartbeatTimer;
};

namespace httplib {
struct Request;
}
namespace kvx {
class THttpServer;
}

// The port the controller fetches update files from; not a setting.
constexpr int HttpPort = 8000;
// The port the main window's server listens on: HttpPort, or 0 (a free port)
// in tests.
void SetWebServerPortForTests(int Port);

// The HTTP server that the controller fetches update files from. It listens on
// all local addresses and answers one request at a time on its own thread.
class TWebserverThread {
public:
  using TRequestHandler = std::function<void(const httplib::Request &, httplib::Response &)>;
  // The time a client has to send its whole request.
  static constexpr std::chrono::milliseconds RequestTimeout{10000};

  // Binds Port (0: any free port) and starts serving at once. A port that
  // cannot be bound is reported on stderr; nothing is served then.
  explicit TWebserverThread(TRequestHandler RequestHandler, int Port = HttpPort,
                            std::chrono::milliseconds ClientTimeout = RequestTimeout);
  // Stops the server and waits for the request it serves.
  ~TWebserverThread();
  TWebserverThread(const TWebserverThread &) = delete;
  TWebserverThread &operator=(const TWebserverThread &) = delete;

  bool Listening() const { return FPort > 0; }
  // The bound port; -1 when none could be bound.
  int Port() const { return FPort; }

private:
  void Execute();

  std::unique_ptr<kvx::THttpServer> FServer;
  int FPort = -1;
  std::atomic<bool> FServed{false};
  std::thread FThread;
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
  // True when CheckConnection will end the connection Used and say so
  // (ReplyFailed decides with it what a handler shows).
  bool ConnectionLost(const TSocketPtr &Used) const;
  // True when a connection other than Used (the one a command was built
  // with, or none) has been made since: that command's outcome leaves it alone.
  bool ConnectedSince(const TSocketPtr &Used) const;
  // The disconnect of a reply handler whose command was built with Used:
  // DisconnectButtonClick, unless a connection has been made since.
  void DisconnectFrom(const TSocketPtr &Used);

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

  void DatalogRowsButtonClick();
  void ScreenDesignerButtonClick();
  void AboutButtonClick();

  // The offline tools, whose windows the main window creates and owns.
  void PatchBootImageButtonClick();
  void CreateMapsButtonClick();
  std::unique_ptr<TPatchForm> OwnedPatchForm;
  std::unique_ptr<TMapsForm> OwnedMapsForm;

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

  // HTTP file server and firmware update (mainhttp.cpp). Declared last, so
  // that the server stops before the state its requests read goes away.
public:
  // Registers the location "files" and starts the server.
  void StartFileServer();
  // Server thread, for every request.
  void HandleHttpRequest(const httplib::Request &Request, httplib::Response &Response);
  // Hands the update folder to the server and registers it for "files".
  void SetFilesDir(const std::string &Folder);
  void SoftwareUpdateClick();
  void UpdateProgress();
  void UpdateDone();

  kvx::TOpenDialog OpenDialog1;

private:
  // Guards FilesDir's changes (GUI thread) against the server's reads.
  std::mutex FFilesDirLock;

public:
  std::unique_ptr<kvx::TStaticFileModule> FileModule;
  std::unique_ptr<TWebserverThread> WebServer;
};

extern TMainForm *MainForm;
extern TMyUDPThread *UDPThread;
// Guards the device list and ListBox1; taken in the GUI thread only.
extern std::mutex DeviceListLock;

// The texts the toolkit shows.
extern const char *const ToolsVersion;
