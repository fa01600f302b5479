/*
 * Runs the settings and list commands directly against a scripted controller, on sockets opened
 * with Connect. It covers page-set files, time zones, ini settings, the application log switch,
 * attributes, data logging and describe. Cases check how each list ends (an end marker, an empty
 * item, or only a marker in a set position), case-insensitive sorting and path reduction, and
 * which status bytes decide success and which are only stored. Lists cut short keep the items that
 * arrived whole, and commands without a socket read nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"

using test::Bytes;
using test::FakeController;
using test::Wire;
using Strings = std::vector<std::string>;

namespace {

// Wire strings back to back.
Wire Strs(const Strings &Items) {
  // Used to chain a whole list of items into one reply.
  Wire W;
  for (const auto &S : Items)
    W.Str(S);
  return W;
}

class SettingsCommands : public test::PeerTest {};

// Page-set files.

struct PagesXMLCase {
  // Current is the full path the controller sends and Items the list after it. CurrentXML and
  // XMLFiles are the expected results.
  const char *Name;
  std::string Current;
  Strings Items;
  std::string CurrentXML;
  Strings XMLFiles;
};

class PagesXMLList : public SettingsCommands, public ::testing::WithParamInterface<PagesXMLCase> {};

TEST_P(PagesXMLList, ReducesToFileNamesAndSortsIgnoringCase) {
  const auto &P = GetParam();
  // The reply is the current file followed by the list items.
  Peer.On(Wire().U16(26), Wire().Str(P.Current).Raw(Strs(P.Items)));
  TKVXGetPagesXMLListCommand C(Connect());
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.CurrentXML, P.CurrentXML);
  EXPECT_EQ(C.XMLFiles, P.XMLFiles);
  EXPECT_TRUE(C.HasSocket()); // nothing left unread
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PagesXMLList,
    ::testing::Values(
        PagesXMLCase{"EndMarker", "c:\\pagesxml\\now.xml", {"c:\\pagesxml\\b.xml", "A.xml", "C.xml", "<END>"},
                     "now.xml", {"A.xml", "b.xml", "C.xml"}},
        PagesXMLCase{"EmptyItemEndsTheList", "now.xml", {"z.xml", "", "w.xml", "<END>"}, "now.xml", {"z.xml"}},
        PagesXMLCase{"DuplicatesStay", "c:/x/now.xml", {"c:\\p\\a.xml", "c:/q/a.xml", "<END>"},
                     "now.xml", {"a.xml", "a.xml"}},
        PagesXMLCase{"NoFiles", "", {"<END>"}, "", {}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Time zone.

TEST_F(SettingsCommands, TimezoneListModeReadsZonesSortedThenTheStatus) {
  // List mode sends the byte 0. The reply is the current zone, then zones until "<END>", then the
  // status.
  Peer.On(Wire().U16(41).U8(0), Wire()
                                    .Str("Europe/Berlin")
                                    .Raw(Strs({"UTC", "america/New_York", "", "Asia/Tokyo", "<END>"}))
                                    .U8(0));
  TKVXTimezoneCommand C(Connect());
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.CurrentZone, "Europe/Berlin");
  // Only "<END>" ends this list: an empty name is a zone.
  EXPECT_EQ(C.Zones, (Strings{"", "america/New_York", "Asia/Tokyo", "UTC"}));
}

TEST_F(SettingsCommands, TimezoneStatusIsAwaitedTenSecondsAfterAnEmptyList) {
  // Later than the 2000 ms of a list read.
  Peer.Expect(Wire().U16(41).U8(0))
      .Reply(Wire().Str("UTC").Str("<END>"))
      .Stall(2300)
      .Reply(Wire().U8(0));
  TKVXTimezoneCommand C(Connect());
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.CurrentZone, "UTC");
  EXPECT_TRUE(C.Zones.empty());
}

TEST_F(SettingsCommands, TimezoneSetModeSendsTheZoneAndReadsOnlyTheStatus) {
  auto Socket = Connect();
  Peer.On(Wire().U16(41).U8(1).Str("Europe/Paris"), Wire().U8(0));
  // Set mode sends the byte 1 and the zone, and reads only the status, so Zones and CurrentZone
  // stay empty.
  auto Set = TKVXTimezoneCommand::CreateSetZone(Socket, "Europe/Paris");
  EXPECT_EQ(Set->Mode, TTimezoneMode::Set);
  EXPECT_TRUE(Set->Execute());
  EXPECT_TRUE(Set->Zones.empty());
  EXPECT_EQ(Set->CurrentZone, "");

  Peer.On(Wire().U16(41).U8(1).Str("Mars/Olympus"), Wire().U8(3));
  auto Refused = TKVXTimezoneCommand::CreateSetZone(Socket, "Mars/Olympus");
  EXPECT_FALSE(Refused->Execute());
  EXPECT_EQ(Refused->Result(), 3);
  // A refused zone stores its status 3 in Result; the whole reply was read, so the socket is kept.
  EXPECT_TRUE(Refused->HasSocket());
}

// Ini file setting.

TEST_F(SettingsCommands, IniSettingReadModeReplacesTheValue) {
  // The true flag is sent as the byte 1 and reads a value string before the status; the value sent
  // is empty.
  Peer.On(Wire().U16(47).U8(1).Str("datalog").Str("attributes").Str(""),
          Wire().Str("rpm,map").U8(0));
  TKVXUpdateIniFileSetting C(Connect(), true, "datalog", "attributes", "");
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Value, "rpm,map");
}

TEST_F(SettingsCommands, IniSettingWriteModeReadsTheStatusAlone) {
  auto Socket = Connect();
  Peer.On(Wire().U16(47).U8(0).Str("datalog").Str("attributes").Str("rpm"), Wire().U8(0));
  TKVXUpdateIniFileSetting Written(Socket, false, "datalog", "attributes", "rpm");
  EXPECT_TRUE(Written.Execute());
  // In write mode Value keeps what was sent, since only the status comes back.
  EXPECT_EQ(Written.Value, "rpm");

  Peer.On(Wire().U16(47).U8(0).Str("datalog").Str("attributes").Str("x"), Wire().U8(2));
  TKVXUpdateIniFileSetting Refused(Socket, false, "datalog", "attributes", "x");
  EXPECT_FALSE(Refused.Execute());
  EXPECT_EQ(Refused.Result(), 2);
}

TEST_F(SettingsCommands, IniSettingValueCutShortKeepsWhatWasSent) {
  // The value announces 10 bytes, only "abc" arrives, and then the link drops.
  Peer.Expect(Wire().U16(47).U8(1).Str("s").Str("k").Str("asked"))
      .Reply(Wire().U16(10).Raw("abc"))
      .Drop();
  TKVXUpdateIniFileSetting C(Connect(), true, "s", "k", "asked");
  EXPECT_FALSE(C.Execute());
  // A failed read leaves Value at what was sent.
  EXPECT_EQ(C.Value, "asked");
}

// Application log switch.

TEST_F(SettingsCommands, AppLogSucceedsOnlyOnStatusZero) {
  auto Socket = Connect();
  // Two scripted exchanges on one socket, answered in the order the commands run.
  Peer.On(Wire().U16(51).U8(1), Wire().U8(0)).On(Wire().U16(51).U8(0), Wire().U8(4));
  TKVXControlAppLogCommand Start(Socket, 1);
  EXPECT_TRUE(Start.Execute());
  TKVXControlAppLogCommand Stop(Socket, 0);
  EXPECT_FALSE(Stop.Execute());
  EXPECT_EQ(Stop.Result(), 4);
}

TEST_F(SettingsCommands, AppLogWithoutStatusReadsAsRefusal) {
  ShortenReplyTimeouts();
  Peer.Expect(Wire().U16(51).U8(1));
  TKVXControlAppLogCommand C(Connect(), 1);
  EXPECT_FALSE(C.Execute());
  // When the status never arrives, Result reads 99.
  EXPECT_EQ(C.Result(), 99);
}

// Attribute list.

TEST_F(SettingsCommands, AttributeListEndsOnlyAtTheDescriptionMarker) {
  // Items are read as name and description pairs, and only a description of "<END>" ends the list.
  // The pair ("<END>", "not the end") is kept, while ("", "<END>") ends the list.
  Peer.On(Wire().U16(52), Strs({"rpm", "Engine speed", "<END>", "not the end", "", "<END>"}).U8(0));
  TKVXGetAttributeList C(Connect());
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.AttributeNames, (Strings{"rpm", "<END>"}));
  EXPECT_EQ(C.AttributeDescriptions, (Strings{"Engine speed", "not the end"}));
}

TEST_F(SettingsCommands, AttributeListStartingWithTheEndPairIsEmptyAndStatusDecides) {
  auto Socket = Connect();
  // A first pair whose description is "<END>" gives empty lists. The status 0 succeeds and the
  // status 1 fails.
  Peer.On(Wire().U16(52), Strs({"x", "<END>"}).U8(0)).On(Wire().U16(52), Strs({"", "<END>"}).U8(1));
  TKVXGetAttributeList Empty(Socket);
  EXPECT_TRUE(Empty.Execute());
  EXPECT_TRUE(Empty.AttributeNames.empty());
  EXPECT_TRUE(Empty.AttributeDescriptions.empty());
  TKVXGetAttributeList Refused(Socket);
  EXPECT_FALSE(Refused.Execute());
  EXPECT_EQ(Refused.Result(), 1);
}

// Data logging.

struct DataLogCase {
  // The mode is sent after the request code. State and FileName are what that mode is expected to
  // read.
  const char *Name;
  uint8_t Mode;
  Bytes Reply;
  uint8_t State;
  std::string FileName;
};

class DataLogging : public SettingsCommands, public ::testing::WithParamInterface<DataLogCase> {};

TEST_P(DataLogging, ReadsTheFieldsOfItsModeAndIgnoresTheStatus) {
  const auto &P = GetParam();
  // Modes 0 and 1 read a state byte and a file name, mode 2 only the state, and mode 7 neither.
  // Each reply then ends with the status 6.
  Peer.On(Wire().U16(58).U8(P.Mode), P.Reply);
  TKVXDataLoggingControlCommand C(Connect(), P.Mode);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.State, P.State);
  EXPECT_EQ(C.FileName, P.FileName);
  // The status 6 is stored in Result, but Execute still succeeds.
  EXPECT_EQ(C.Result(), 6);
  EXPECT_TRUE(Peer.WaitDone());
  EXPECT_TRUE(C.HasSocket()); // read exactly its reply
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DataLogging,
    ::testing::Values(
        DataLogCase{"Query", 0, Wire().U8(1).Str("c:\\logs\\a.csv").U8(6), 1, "c:\\logs\\a.csv"},
        DataLogCase{"Start", 1, Wire().U8(1).Str("b.csv").U8(6), 1, "b.csv"},
        DataLogCase{"Stop", 2, Wire().U8(2).U8(6), 2, ""},
        DataLogCase{"Other", 7, Wire().U8(6), 0, ""}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Describe.

TEST_F(SettingsCommands, DescribeKeepsEmptyLinesAndIgnoresTheStatus) {
  // Lines are read up to "<END>", with the empty line kept. The status 2 is stored without making
  // Execute fail.
  Peer.On(Wire().U16(59).Str("boost"), Strs({"Boost pressure", "", "in kPa", "<END>"}).U8(2));
  TKVXDescribeCommand C(Connect(), "boost");
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Lines, (Strings{"Boost pressure", "", "in kPa"}));
  EXPECT_EQ(C.Result(), 2);
}

// Every list reader keeps what arrived whole when the connection is lost.

struct CutCase {
  // Partial is what arrives before the peer drops the link, and Check inspects what the list kept.
  const char *Name;
  std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
  Bytes Request;
  Bytes Partial;
  std::function<void(TKVXCommand &)> Check;
};

class ListCutOff : public SettingsCommands, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ListCutOff, EndsWithTheItemsReadSoFar) {
  const auto &P = GetParam();
  Peer.Expect(P.Request).Reply(P.Partial).Drop();
  auto C = P.Make(Connect());
  EXPECT_FALSE(C->Execute());
  // A connection lost mid-list fails with Result 0.
  EXPECT_EQ(C->Result(), 0);
  P.Check(*C);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListCutOff,
    ::testing::Values(
        CutCase{"PagesXML",
                [](TSocketPtr S) { return std::make_unique<TKVXGetPagesXMLListCommand>(S); },
                Wire().U16(26), Wire().Str("now.xml").Str("a.xml").Str("b.xml").U16(5).Raw("c."),
                [](TKVXCommand &C) {
                  EXPECT_EQ(static_cast<TKVXGetPagesXMLListCommand &>(C).XMLFiles,
                            (Strings{"a.xml", "b.xml"}));
                }},
        CutCase{"Timezones", [](TSocketPtr S) { return std::make_unique<TKVXTimezoneCommand>(S); },
                Wire().U16(41).U8(0), Wire().Str("UTC").Str("Asia/Tokyo").Raw("\x08"),
                [](TKVXCommand &C) {
                  EXPECT_EQ(static_cast<TKVXTimezoneCommand &>(C).Zones, (Strings{"Asia/Tokyo"}));
                }},
        CutCase{"Attributes", [](TSocketPtr S) { return std::make_unique<TKVXGetAttributeList>(S); },
                Wire().U16(52), Strs({"rpm", "Engine speed", "map"}),
                [](TKVXCommand &C) {
                  auto &A = static_cast<TKVXGetAttributeList &>(C);
                  EXPECT_EQ(A.AttributeNames, (Strings{"rpm"}));
                  EXPECT_EQ(A.AttributeDescriptions, (Strings{"Engine speed"}));
                }},
        CutCase{"Describe",
                [](TSocketPtr S) { return std::make_unique<TKVXDescribeCommand>(S, "rpm"); },
                Wire().U16(59).Str("rpm"), Strs({"Engine speed", ""}),
                [](TKVXCommand &C) {
                  EXPECT_EQ(static_cast<TKVXDescribeCommand &>(C).Lines,
                            (Strings{"Engine speed", ""}));
                }}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(SettingsCommands, ListWithoutEndMarkerFailsAtTheFirstSilentRead) {
  ShortenReplyTimeouts();
  TKVXDescribeCommand C(Connect(), "rpm");
  // Two lines arrive without "<END>", so the next read times out. The command fails and keeps both
  // lines.
  test::ReplyAhead(Peer, Strs({"one", "two"}), Wire().U16(59).Str("rpm"));
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Lines, (Strings{"one", "two"}));
}

TEST_F(SettingsCommands, WithoutSocketNothingIsReadAndListsStayEmpty) {
  TKVXDescribeCommand Describe(nullptr, "rpm");
  // With a null socket nothing is read, the lists stay empty and Result stays 0.
  EXPECT_FALSE(Describe.Execute());
  EXPECT_TRUE(Describe.Lines.empty());
  TKVXControlAppLogCommand AppLog(nullptr, 1);
  EXPECT_FALSE(AppLog.Execute());
  EXPECT_EQ(AppLog.Result(), 0);
}

} // namespace
