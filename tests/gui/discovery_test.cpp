/*
 * Drives device discovery by sending announcement datagrams, then checks the list rows and device
 * entries they produce. Repeated announcements from one host must keep the first details. The
 * heartbeat check marks a silent controller, and a later announcement clears the mark. Clearing
 * must empty the list. A double click starts a telnet terminal only for an accepted host, and the
 * device-list lock is released either way. Every test starts the application and waits for rows
 * before checking them.
 */
#include "appfixture.h"

namespace {

using test::AppFixture;
using test::PumpUntil;

using Discovery = AppFixture;

// Announcement is the raw datagram, Host the first field as stored on the device entry, and Row
// the list text: the first three fields joined by single spaces, with missing fields left empty.
struct RowCase {
  const char *Name;
  std::string Announcement;
  const char *Host;
  const char *Row;
};

const RowCase RowCases[] = {
    {"three_fields", "192.168.1.20,KVX-1,v2.1", "192.168.1.20", "192.168.1.20 KVX-1 v2.1"},
    {"host_only", "10.0.0.9", "10.0.0.9", "10.0.0.9  "},
    {"two_fields", "10.0.0.9,a", "10.0.0.9", "10.0.0.9 a "},
    {"extra_fields_ignored", "h,a,b,c,d", "h", "h a b"},
    {"blanks_kept", " h , a ,b", " h ", " h   a  b"},
    {"quoted_with_comma", "\"h,1\",\"say \"\"hi\"\"\",x", "h,1", "h,1 say \"hi\" x"},
    {"empty_fields", ",,", "", "  "},
    {"not_utf8_kept_as_bytes", std::string("h,\xff\xfe,x"), "h", "h \xff\xfe x"},
};

class AnnouncementRows : public AppFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(AnnouncementRows, ListTheController) {
  Start();
  Announce(GetParam().Announcement);
  ASSERT_TRUE(WaitRows(1));
  EXPECT_EQ(Rows()[0], GetParam().Row);
  ASSERT_EQ(UDPThread->DeviceList().size(), 1u);
  EXPECT_EQ(UDPThread->DeviceList()[0]->Host, GetParam().Host);
}

// Each instance is named after its case's Name, so a failure shows which announcement broke.
INSTANTIATE_TEST_SUITE_P(Cases, AnnouncementRows, ::testing::ValuesIn(RowCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(Discovery, RepeatedAnnouncementsKeepTheFirstDetailsAndHostsCompareExactly) {
  Start();
  Announce("10.1.1.1,first,one");
  ASSERT_TRUE(WaitRows(1));
  // The same host again adds no row and keeps the first details. With a trailing blank the host no
  // longer compares equal, so it gets its own row.
  Announce("10.1.1.1,second,two");
  Announce("10.1.1.1 ,blank,three");
  Announce("10.1.1.2,other,four");
  ASSERT_TRUE(WaitRows(3));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"10.1.1.1 first one", "10.1.1.1  blank three",
                                              "10.1.1.2 other four"}));
}

TEST_F(Discovery, EmptyAndOversizedDatagramsDoNotEndDiscovery) {
  Start();
  Announce("");
  Announce(std::string(60000, 'x'));
  Announce("10.0.0.1,after,bad");
  ASSERT_TRUE(WaitRows(2));
  // The empty datagram adds no row. The 60000-byte one becomes a host-only row: 60000 bytes plus
  // two spaces, 60002 in all.
  EXPECT_EQ(Rows()[0].size(), 60002u);
  EXPECT_EQ(Rows()[1], "10.0.0.1 after bad");
}

TEST_F(Discovery, HeartbeatMarksASilentControllerAndTheNextAnnouncementClearsTheMark) {
  Start();
  // The test moves the frozen device clock forward by hand, so the silent time is exactly what it
  // adds.
  FreezeDeviceClock();
  Announce("10.0.0.5,quiet,x");
  ASSERT_TRUE(WaitRows(1));

  DeviceClock += std::chrono::milliseconds(15000);
  // At exactly 15000 ms of silence the check leaves the row alone. One millisecond more and the
  // row is marked, so the limit is passed only when the silence is longer than 15 s.
  UDPThread->CheckHeartbeats();
  EXPECT_EQ(Rows()[0], "10.0.0.5 quiet x");

  DeviceClock += std::chrono::milliseconds(1);
  // The timer does it by itself within a second.
  ASSERT_TRUE(PumpUntil([&] { return Rows()[0] == "10.0.0.5 quiet x (no heartbeat)"; }));
  EXPECT_EQ(UDPThread->DeviceList()[0]->Display, "10.0.0.5 quiet x (no heartbeat)");

  Announce("10.0.0.5,changed,y");
  // The next announcement from that host removes the mark but keeps the first details, not the
  // changed ones. It moves LastSeen to the current clock while FirstSeen stays earlier.
  ASSERT_TRUE(PumpUntil([&] { return Rows()[0] == "10.0.0.5 quiet x"; }));
  EXPECT_EQ(UDPThread->DeviceList()[0]->LastSeen, DeviceClock);
  EXPECT_LT(UDPThread->DeviceList()[0]->FirstSeen, DeviceClock);
}

TEST_F(Discovery, AnotherAnnouncementRunsTheHeartbeatPassToo) {
  Start();
  FreezeDeviceClock();
  Announce("10.0.0.5,old,x");
  ASSERT_TRUE(WaitRows(1));
  DeviceClock += std::chrono::milliseconds(20000);
  // Handling any announcement also runs the heartbeat pass, so the 20 s silent row is marked
  // without a timer tick.
  Announce("10.0.0.6,new,y");
  ASSERT_TRUE(WaitRows(2));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"10.0.0.5 old x (no heartbeat)", "10.0.0.6 new y"}));
}

TEST_F(Discovery, ClearDevicesEmptiesTheListAndTheConnectButtonKeepsItsState) {
  Start();
  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
  ClickRow(0);
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());

  // Clearing does not touch the Connect button, which stays enabled with no row selected.
  MainForm->ClearDevices.activate();
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(UDPThread->DeviceList().empty());
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());

  // With nothing selected, a press opens no socket, shows no box and makes no connection.
  test::Press(MainForm->ConnectButton); // no row selected
  EXPECT_EQ(DeviceSocket, nullptr);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Peer.Connections(), 0);

  Announce("127.0.0.1,dash,v1");
  ASSERT_TRUE(WaitRows(1));
  EXPECT_EQ(UDPThread->DeviceList().size(), 1u);
  // A click on the empty part of the list is a click on the list too.
  ClickBelowRows();
  // A click below the rows clears the selection, and that disables Connect again.
  EXPECT_EQ(MainForm->ListBox1.ItemIndex(), -1);
  EXPECT_FALSE(MainForm->ConnectButton->get_sensitive());
  ClickRow(0);
  EXPECT_TRUE(MainForm->ConnectButton->get_sensitive());
}

TEST_F(Discovery, ClearDeviceListBoxEmptiesOnlyTheRows) {
  Start();
  Announce("10.0.0.1,a,b");
  ASSERT_TRUE(WaitRows(1));
  // The thread's list and the form's rows are cleared separately here. The same announcement then
  // lists again, because the host is no longer known.
  UDPThread->ClearDeviceList();
  MainForm->ClearDeviceListBox();
  EXPECT_TRUE(Rows().empty());
  Announce("10.0.0.1,a,b");
  ASSERT_TRUE(WaitRows(1));
}

struct TerminalCase {
  const char *Name;
  const char *Host;
  bool Launched;
};

// Which hosts pass is the host check's own table; here only that a refused
// one starts nothing.
const TerminalCase TerminalCases[] = {
    {"ipv4", "192.168.1.20", true},
    {"host_name", "kvx-dash.local", true},
    {"option", "-oProxyCommand=touch /tmp/x", false},
};

class TerminalLaunch : public AppFixture, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalLaunch, StartsPuttyWithExactlyTheArgumentsForAHostOnly) {
  Start();
  Announce(std::string(GetParam().Host) + ",d,e");
  ASSERT_TRUE(WaitRows(1));
  // The last argument true makes this a double click, which launches the terminal for the clicked
  // row.
  test::ClickTreeRow(MainForm->ListBox1.View(), 0, 0, true);
  if (GetParam().Launched) {
    ASSERT_EQ(Started.size(), 1u);
    // The host goes last, as an argument of its own after the fixed telnet options.
    EXPECT_EQ(Started[0], (std::vector<std::string>{"/usr/bin/putty", "-fn", "Monospace 10",
                                                    "-telnet", "-P", "23", GetParam().Host}));
  } else {
    EXPECT_TRUE(Started.empty());
  }
  // Succeeding to lock shows that the double-click handler released DeviceListLock whether or not
  // it started anything.
  EXPECT_TRUE(DeviceListLock.try_lock());
  DeviceListLock.unlock();
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalLaunch, ::testing::ValuesIn(TerminalCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(Discovery, DoubleClickWithoutSelectionStartsNothing) {
  Start();
  Announce("10.0.0.1,a,b");
  ASSERT_TRUE(WaitRows(1));
  // A double click below the rows selects nothing, so no terminal is started.
  test::ClickTreeViewBelowRows(MainForm->ListBox1.View(), true);
  EXPECT_EQ(MainForm->ListBox1.ItemIndex(), -1);
  EXPECT_TRUE(Started.empty());
}

TEST_F(Discovery, ATerminalThatCannotStartRaisesAndReleasesTheLock) {
  Start();
  kvx::SetProgramStarterForTests(nullptr);
  // With no starter set, the real spawn is used, and a missing program raises SpawnError.
  EXPECT_THROW(kvx::StartProgram({"/nonexistent/kvx-terminal", "x"}), Glib::SpawnError);
  // From here every start fails, so the error escapes the double-click handler.
  kvx::SetProgramStarterForTests([](const std::vector<std::string> &) {
    throw Glib::SpawnError(Glib::SpawnError::NOENT, "no terminal");
  });
  Announce("10.0.0.1,a,b");
  ASSERT_TRUE(WaitRows(1));
  test::ClickTreeRow(MainForm->ListBox1.View(), 0, 0, true);
  // The toolkit's error box for an error that escaped the handler.
  EXPECT_EQ(Messages, std::vector<std::string>{"no terminal"});
  // The lock is free even though the start threw, and the row stays listed.
  EXPECT_TRUE(DeviceListLock.try_lock());
  DeviceListLock.unlock();
  EXPECT_EQ(Rows().size(), 1u);
}

} // namespace
