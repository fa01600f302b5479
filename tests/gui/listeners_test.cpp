// The two listeners under load and at rest: a controller script printing in a
// loop, and a device list whose controllers fell silent.
#include "appfixture.h"

#include <thread>

namespace {

using test::AppFixture;
using test::PumpFor;
using test::PumpUntil;

using Listeners = AppFixture;

TEST_F(Listeners, AScriptPrintingInALoopArrivesWholeAndInOrder) {
  Start();
  // Whatever the loop cannot take at once waits in the socket; on a loaded
  // machine that may be nearly the whole burst.
  int Granted = SyslogForm->SysLogThread->ReceiveBufferSize();
  if (Granted < 8 * 1024 * 1024)
    GTEST_SKIP() << "the kernel grants a receive buffer of only " << Granted
                 << " bytes (net.core.rmem_max); a burst of 10,000 needs about 8 MiB";
  constexpr int Lines = 10000;
  std::vector<std::string> Printed, Datagrams;
  for (int I = 0; I < Lines; ++I) {
    std::string N = std::to_string(I);
    Printed.push_back("line " + std::string(5 - N.size(), '0') + N + " of the script");
    Datagrams.push_back("A" + Printed.back());
  }
  int Inserts = 0;
  test::ScopedConnection Counter(SyslogForm->Memo1.View().get_buffer()->signal_insert().connect(
      [&](const Gtk::TextBuffer::iterator &, const Glib::ustring &, int) { ++Inserts; }));

  std::size_t Sent = 0;
  std::thread Script([&] { Sent = test::SendDatagrams(SyslogPort, Datagrams); });
  bool Whole = PumpUntil([&] { return SyslogForm->Memo1.Count() >= Lines; }, 60000);
  Script.join();
  ASSERT_EQ(Sent, Datagrams.size());
  ASSERT_TRUE(Whole) << SyslogForm->Memo1.Count() << " of " << Lines << " lines arrived";
  PumpFor(100);
  ASSERT_EQ(SyslogForm->Memo1.Count(), Lines);
  for (int I = 0; I < Lines; ++I)
    ASSERT_EQ(SyslogForm->Memo1.Line(I), Printed[I]) << "line " << I;
  EXPECT_TRUE(SyslogForm->Visible());
  // Handed over in batches, each added with one insert.
  EXPECT_LT(Inserts, Lines);
}

TEST_F(Listeners, RowsAreWrittenOnlyWhenTheirTextChanges) {
  Start();
  FreezeDeviceClock();
  Announce("10.0.0.5,a,b");
  Announce("10.0.0.6,c,d");
  ASSERT_TRUE(WaitRows(2));
  std::vector<int> Writes(2, 0);
  test::ScopedConnection Counter(MainForm->ListBox1.View().get_model()->signal_row_changed().connect(
      [&](const Gtk::TreeModel::Path &Path, const Gtk::TreeModel::iterator &) {
        if (Path[0] < 2)
          ++Writes[Path[0]];
      }));

  DeviceClock += std::chrono::seconds(20);
  ASSERT_TRUE(PumpUntil([&] {
    return Rows() == std::vector<std::string>{"10.0.0.5 a b (no heartbeat)", "10.0.0.6 c d (no heartbeat)"};
  }));
  std::vector<int> Marked = Writes;
  EXPECT_GT(Marked[0], 0);
  EXPECT_GT(Marked[1], 0);
  // Heartbeat passes over rows that stay silent, by the timer and directly.
  PumpFor(1100);
  UDPThread->CheckHeartbeats();
  UDPThread->CheckHeartbeats();
  EXPECT_EQ(Writes, Marked);

  Announce("10.0.0.5,a,b");
  ASSERT_TRUE(PumpUntil([&] { return Rows()[0] == "10.0.0.5 a b"; }));
  std::vector<int> Heard = Writes;
  EXPECT_GT(Heard[0], Marked[0]);
  EXPECT_EQ(Heard[1], Marked[1]);
  // The same announcement again leaves its row alone; the new controller
  // after it shows that it was handled.
  Announce("10.0.0.5,a,b");
  Announce("10.0.0.7,e,f");
  ASSERT_TRUE(WaitRows(3));
  EXPECT_EQ(Writes, Heard);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"10.0.0.5 a b", "10.0.0.6 c d (no heartbeat)", "10.0.0.7 e f"}));
}

} // namespace
