/*
 * Checks how the main window handles datagrams from the notification listener, and starting and
 * stopping the device log. Each datagram's first byte picks its kind. Kind A lines go to the
 * notification window, which they open. Kind C lines collect in the device log, even while it is
 * hidden. Kind B is parsed by TSysLogThread::PageChange for the page to follow. The device log
 * tests drive a fake controller (Peer) and check the start command (51 then 1), the stop command
 * (51 then 0), and when the log window closes relative to their replies.
 */
#include "appfixture.h"

namespace {

using test::AppFixture;
using test::PumpUntil;
using test::Wire;

class Notifications : public AppFixture {
protected:
  // Datagrams are handled in order: once this marker line is in the
  // notification window, everything sent before it was dispatched.
  void Settle() {
    std::string Marker = "marker " + std::to_string(++Markers);
    Notify("A" + Marker);
    ASSERT_TRUE(PumpUntil([&] {
      std::string T = SyslogForm->Memo1.Text();
      // Checks that the memo text ends with the marker. The size test comes first because the
      // unsigned subtraction would wrap, and compare would throw, if the text were shorter than
      // the marker.
      return T.size() >= Marker.size() && T.compare(T.size() - Marker.size(), Marker.size(), Marker) == 0;
    }));
  }

  // Counts the markers sent, so each Settle waits for a new text that no earlier marker can match.
  int Markers = 0;
};

TEST_F(Notifications, ScriptOutputShowsTheNotificationWindowWithTheNewestLineLast) {
  Start();
  EXPECT_FALSE(SyslogForm->Visible());
  Notify("Ahello");
  ASSERT_TRUE(PumpUntil([] { return SyslogForm->Visible(); }));
  EXPECT_EQ(SyslogForm->Memo1.Text(), "hello");
  SyslogForm->Close();
  // An empty A datagram still adds a line, giving the blank line between "hello" and "world,
  // again", and it reopens the closed window.
  Notify("A");
  Notify("Aworld, again");
  ASSERT_TRUE(PumpUntil([] { return SyslogForm->Memo1.Text() == "hello\n\nworld, again"; }));
  EXPECT_TRUE(SyslogForm->Visible());
  // The insert mark must sit at the buffer's end after each added line.
  auto Buffer = SyslogForm->Memo1.View().get_buffer();
  EXPECT_TRUE(Buffer->get_iter_at_mark(Buffer->get_insert()).is_end());

  // Button1 empties the memo but leaves the window open.
  SyslogForm->Button1->clicked();
  EXPECT_EQ(SyslogForm->Memo1.Text(), "");
  EXPECT_TRUE(SyslogForm->Visible());
}

struct PageCase {
  const char *Name;
  std::string Datagram;
  // The pages expected to be followed; this is empty where PageChange must refuse the datagram.
  std::vector<int> Followed;
};

// After the B, one raw byte holds the controller id, compared with 42. The rest must be decimal
// digits only, so a wrong id byte, the id written as text, no number, a trailing letter or a
// leading blank are all refused.
const PageCase PageCases[] = {
    {"matching_id", std::string("B") + char(42) + "3", {3}},
    {"two_digits", std::string("B") + char(42) + "12", {12}},
    {"other_id", std::string("B") + char(41) + "3", {}},
    {"id_as_decimal_text", "B423", {}},
    {"nothing_after_id", std::string("B") + char(42), {}},
    {"no_id", "B", {}},
    {"not_a_number", std::string("B") + char(42) + "3x", {}},
    {"blank_before_number", std::string("B") + char(42) + " 3", {}},
};

class PageNotifications : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageNotifications, FollowOnlyTheConnectedControllersPages) {
  std::vector<int> Followed;
  int Page = -1;
  const std::string &D = GetParam().Datagram;
  // substr(1) drops the kind letter, so PageChange sees the id byte followed by the number. For
  // "B" alone it gets an empty string.
  if (TSysLogThread::PageChange(D.substr(1), 42, Page))
    Followed.push_back(Page);
  EXPECT_EQ(Followed, GetParam().Followed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageNotifications, ::testing::ValuesIn(PageCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(Notifications, PageChangesUseTheIdOfTheVersionReply) {
  Start();
  ConnectToPeer();
  int Page = -1;
  // DeviceId was set from the controller's version reply during ConnectToPeer.
  EXPECT_TRUE(TSysLogThread::PageChange(std::string(1, char(42)) + "7", MainForm->DeviceId, Page));
  EXPECT_EQ(Page, 7);
}

TEST_F(Notifications, LogLinesCollectInTheClosedDeviceLog) {
  Start();
  Notify("Cfirst line");
  Notify("Csecond line");
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Memo1.Text() == "first line\nsecond line"; }));
  EXPECT_FALSE(AppLogForm->Visible());
  EXPECT_FALSE(SyslogForm->Visible());
}

TEST_F(Notifications, OtherKindsAndBadDatagramsChangeNothing) {
  Start();
  MainForm->DeviceId = 42;
  // An empty datagram, a lower case kind, an unknown kind, a leading NUL and a 65000-byte datagram
  // must each be dropped.
  for (const std::string &D : {std::string(""), std::string("a lower case kind"),
                               std::string("Zunknown"), std::string("\0A", 2),
                               std::string(65000, 'Q')})
    Notify(D);
  Notify(std::string("A\xff\xfe", 3)); // not UTF-8: shown through Latin-1, not refused
  // The marker sent last proves every datagram above was dispatched before the memo checks.
  Settle();
  EXPECT_EQ(SyslogForm->Memo1.Text(), "\xc3\xbf\xc3\xbe\nmarker 1");
  EXPECT_EQ(AppLogForm->Memo1.Text(), "");
  // An empty FatalError means the listener kept running after the bad input.
  EXPECT_TRUE(SyslogForm->SysLogThread->FatalError().empty());
}

TEST_F(Notifications, DeviceLogStartsFromTheMainWindowAndStopsFromItsCloseButton) {
  Start();
  ConnectToPeer();
  Peer.On(Wire().U16(51).U8(1), Wire().U8(0));
  MainForm->ApplicationLogButton->clicked();
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Visible(); }));
  Notify("Cdevice says");
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Memo1.Text() == "device says"; }));

  // Gate holds the stop reply back until Release, so the test can watch the window stay open while
  // the stop is outstanding.
  Peer.Expect(Wire().U16(51).U8(0)).Gate().Reply(Wire().U8(0));
  AppLogForm->Button1->clicked();
  // Three bytes for each command (a U16 plus a U8): the start and then the stop, after the version
  // request.
  ASSERT_TRUE(Peer.WaitReceived(test::VersionRequest().size() + 3 + 3));
  // Gives a close that came too early time to show before the window is checked.
  test::PumpFor(50);
  // Open until the stop command's reply was handled.
  EXPECT_TRUE(AppLogForm->Visible());
  EXPECT_EQ(AppLogForm->Memo1.Text(), "device says");
  Peer.Release();
  ASSERT_TRUE(PumpUntil([] { return !AppLogForm->Visible(); }));
  EXPECT_EQ(AppLogForm->Memo1.Text(), "");
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(Notifications, DeviceLogOpensAndClosesWhateverTheControllerAnswers) {
  Start();
  ConnectToPeer();
  // A non-zero reply to the start still opens the window. The stop is expected but given no reply.
  Peer.On(Wire().U16(51).U8(1), Wire().U8(1)).Expect(Wire().U16(51).U8(0));
  test::Press(MainForm->ApplicationLogButton);
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Visible(); }));
  AppLogForm->Memo1.Add("x");
  // Shortens the wait for the stop's reply so the timeout comes within the test.
  SetReplyTimeoutScaleForTests(0.05); // the stop is never answered
  test::Press(AppLogForm->Button1);
  ASSERT_TRUE(PumpUntil([] { return !AppLogForm->Visible(); }));
  EXPECT_EQ(AppLogForm->Memo1.Text(), "");
  // The unanswered stop left the stream out of step: the connection ends.
  ASSERT_TRUE(PumpUntil([] { return !DeviceSocket; }));
  EXPECT_EQ(Messages, std::vector<std::string>{"The connection to the server has been lost"});
  EXPECT_FALSE(MainForm->Connected);
}

TEST_F(Notifications, DeviceLogCloseWithoutConnectionClosesAtOnce) {
  Start();
  // No controller is connected, so closing sends nothing and must hide the window and clear it
  // right away.
  AppLogForm->Show();
  AppLogForm->Memo1.Add("left over");
  test::Press(AppLogForm->Button1);
  EXPECT_FALSE(AppLogForm->Visible());
  EXPECT_EQ(AppLogForm->Memo1.Text(), "");
}

TEST_F(Notifications, DisconnectClosesTheDeviceLogWithoutStoppingIt) {
  Start();
  ConnectToPeer();
  Peer.On(Wire().U16(51).U8(1), Wire().U8(0)).On(test::LogoutRequest(), Wire().U8(0));
  test::Press(MainForm->ApplicationLogButton);
  ASSERT_TRUE(PumpUntil([] { return AppLogForm->Visible(); }));
  AppLogForm->Memo1.Add("kept");
  test::Press(MainForm->DisconnectButton);
  ASSERT_TRUE(PumpUntil([] { return !DeviceSocket; }));
  EXPECT_FALSE(AppLogForm->Visible());
  EXPECT_EQ(AppLogForm->Memo1.Text(), "kept");
  // Only the version request, the start and the logout reach the controller, with no stop between
  // them; the memo keeps its text.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + Wire().U16(51).U8(1).bytes() +
                                 test::LogoutRequest());
}

} // namespace
