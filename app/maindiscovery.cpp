// The main window's device list: the discovery listener, the heartbeat and
// the list box's handlers.
#include "main.h"

#include <algorithm>

#include "platform/announcement.h"
#include "platform/process.h"

// Null until the discovery thread is made; ListBox1SelectedEntry treats null as an empty list.
TMyUDPThread *UDPThread = nullptr;
std::mutex DeviceListLock;

namespace {

// Host and both details joined by single spaces: host "pi" with details "a" and "b" gives "pi a
// b"; empty details leave trailing spaces.
std::string RowText(const TDeviceEntry &E) { return E.Host + " " + E.Detail2 + " " + E.Detail3; }

} // namespace

TMyUDPThread::TMyUDPThread(const std::string &BroadcastPort) : kvx::TDatagramThread("discovery") {
  Start(BroadcastPort);
  // Returning true keeps the 1000 ms timeout repeating until the destructor disconnects it.
  FHeartbeatTimer = Glib::signal_timeout().connect(
      [this] {
        CheckHeartbeats();
        return true;
      },
      1000);
}

TMyUDPThread::~TMyUDPThread() {
  // The timer goes first so CheckHeartbeats cannot run on a thread being terminated.
  FHeartbeatTimer.disconnect();
  Terminate();
}

void TMyUDPThread::Dispatch(const std::vector<std::string> &Batch) {
  for (const std::string &Datagram : Batch) {
    FLastDatagram = Datagram;
    ProcessAnnouncement(FLastDatagram);
  }
}

void TMyUDPThread::ProcessAnnouncement(const std::string &Text) {
  // An empty datagram names no host to connect to.
  if (Text.empty())
    return;
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  std::vector<std::string> Fields = kvx::SplitAnnouncementFields(Text);
  // Padding to three makes Fields[0..2] valid: an announcement with only a host gives empty
  // details.
  Fields.resize(std::max<std::size_t>(Fields.size(), 3));
  TDateTime Time = Now();
  // Controllers are matched by host alone. A known host keeps the details of its first
  // announcement.
  auto Known = std::find_if(FDeviceList.begin(), FDeviceList.end(),
                            [&](const auto &E) { return E->Host == Fields[0]; });
  if (Known != FDeviceList.end()) {
    (*Known)->LastSeen = Time;
    // Plain RowText removes a " (no heartbeat)" suffix once the controller is heard again.
    ShowEntry(Known - FDeviceList.begin(), RowText(**Known));
  } else {
    auto E = std::make_unique<TDeviceEntry>();
    E->Host = Fields[0];
    E->Detail2 = Fields[1];
    E->Detail3 = Fields[2];
    E->Display = RowText(*E);
    E->FirstSeen = Time;
    E->LastSeen = Time;
    FDeviceList.push_back(std::move(E));
    // Appended in step with FDeviceList, keeping row i on entry i.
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
    // The comparison is strict: last seen at 0 s, a pass at 15 s leaves the row alone and one at
    // 16 s marks it.
    if (Time - E.LastSeen > HeartbeatLimit)
      ShowEntry(I, RowText(E) + " (no heartbeat)");
  }
}

void TMyUDPThread::ShowEntry(std::size_t Index, std::string Text) {
  TDeviceEntry &E = *FDeviceList[Index];
  if (Text == E.Display)
    return;
  E.Display = std::move(Text);
  MainForm->ListBox1.SetItem(static_cast<int>(Index), E.Display);
}

// Box and list are cleared under the same lock, so row indices never outlive their entries.
void TMyUDPThread::ClearDeviceList() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  MainForm->ListBox1.Clear();
  FDeviceList.clear();
}

// ---------------------------------------------------------------- list box

TDeviceEntry *TMainForm::ListBox1SelectedEntry() {
  int Index = ListBox1.ItemIndex();
  // An index beyond the list, or no discovery thread, yields null rather than a stale entry.
  if (!UDPThread || Index < 0 || Index >= static_cast<int>(UDPThread->DeviceList().size()))
    return nullptr;
  return UDPThread->DeviceList()[Index].get();
}

bool TMainForm::ListBox1ButtonPress(GdkEventButton *Event) {
  // Only a right-button press opens the menu; returning true stops further handling of it.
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
  // Only a host that IsHostAddressOrName accepts is handed to the telnet client on port 23.
  if (!Entry || !kvx::IsHostAddressOrName(Entry->Host))
    return;
  kvx::StartProgram({"/usr/bin/putty", "-fn", "Monospace 10", "-telnet", "-P", "23", Entry->Host});
}

void TMainForm::ClearDevicesClick() { UDPThread->ClearDeviceList(); }

// Only the box is emptied; the discovery thread's entries stay.
void TMainForm::ClearDeviceListBox() {
  std::lock_guard<std::mutex> Guard(DeviceListLock);
  ListBox1.Clear();
}

