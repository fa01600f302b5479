/*
 * Checks the edit commands that answer with a status byte, most of them through one parameterized
 * family. Each EditCase gives a factory for the command, the exact request it must write, any
 * reply fields before the status, whether a nonzero status makes Execute fail, and the status
 * time-out. The family tests run every member through success, a nonzero status, a late status and
 * a missing socket. The plain tests cover members with extra fields or odd rules: the gauge-delta
 * position, a page index left off the wire, the card-transfer time-out, and strings too long to
 * send.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "protocol/kvxprotocol.h"
#include "support/peertest.h"

using test::Bytes;
using test::FakeController;
using test::Wire;

namespace {

// "22 00 fb" -> the three bytes.
Bytes FromHex(const std::string &Text) {
  // Reads two hex digits every three characters, so pairs must be split by exactly one character.
  // "22 00 fb" has 8 characters and is read at 0, 3 and 6; then 9 + 1 < 8 fails. A lone digit at
  // the end is dropped.
  Bytes Out;
  for (std::size_t I = 0; I + 1 < Text.size(); I += 3)
    Out.push_back(static_cast<char>(std::stoi(Text.substr(I, 2), nullptr, 16)));
  return Out;
}

class EditCommands : public test::PeerTest {};

// A composite entry with a distinct value in every field.
TCompositePage Entry() {
  // Entry's values and EntryHex must change together, since both composite members expect this
  // entry to be written as exactly those bytes.
  TCompositePage R;
  R.Index = 2;
  R.Page = 9;
  R.X = -5;
  R.Y = 480;
  R.XScale = 0.5f;
  R.YScale = 2.0f;
  R.HighlightX = 30;
  R.HighlightY = -30;
  R.WarningId = 0x01020304;
  R.MaxWarn = 7;
  return R;
}

// Its 31 bytes on the wire.
const char *const EntryHex = "02 09 fb ff ff ff e0 01 00 00 00 00 00 3f 00 00 00 40 "
                             "1e 00 00 00 e2 ff ff ff 04 03 02 01 07";

// One command answered by a status byte: the exact request it writes, the
// reply fields before the status, whether only status 0 succeeds, and how long
// the status is awaited.
struct EditCase {
  const char *Name;
  std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
  Bytes Request;
  // Reply fields ahead of the status byte.
  Bytes Leading;
  // True for members whose Execute succeeds only on status 0. The rest succeed once any status
  // arrives and leave judging it to the caller.
  bool ZeroStatusOnly;
  // In milliseconds: 10000 for ImportPage, ExportGauge and ImportGauge, and 2000 for every other
  // member.
  int StatusTimeout;
};

template <class T, class... Args> std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)>
Maker(Args... Params) {
  // Params are copied into the lambda, so every call builds a fresh command from the same
  // arguments, and only the socket is moved in.
  return [=](TSocketPtr Socket) { return std::make_unique<T>(std::move(Socket), Params...); };
}

// Each request is written either with Wire or as hex, and the two forms agree. A string is a
// 16-bit length and then its bytes, as "09 00" before NIGHTMODE shows. UpdatePageNameEmpty is code
// 24 (0x18), page 2, two zero-length strings and two zero flag bytes.
const EditCase Family[] = {
    {"ExecuteTouchAction", Maker<TKVXExecuteTouchActionCommand>(std::string("NIGHTMODE")),
     FromHex("0a 00 09 00") + "NIGHTMODE", "", false, 2000},
    {"AddNewGauge", Maker<TKVXAddNewGaugeCommand>(std::string("Dial"), std::string("Boost")),
     Wire().U16(11).Str("Dial").Str("Boost"), "", false, 2000},
    {"DeleteGauge", Maker<TKVXDeleteGaugeCommand>(uint8_t{9}), FromHex("0c 00 09"), "", false,
     2000},
    {"AddPage", Maker<TKVXAddPageCommand>(), FromHex("0d 00"), "", false, 2000},
    {"DeletePage", Maker<TKVXDeletePageCommand>(uint8_t{3}), FromHex("0e 00 03"), "", true, 2000},
    {"UpdatePageNameFlagsSet",
     Maker<TKVXUpdatePageNameCommand>(uint8_t{2}, std::string("Main"), std::string("on.pas"),
                                      true, true),
     Wire().U16(24).U8(2).Str("Main").Str("on.pas").Raw(FromHex("01 01")), "", false, 2000},
    {"UpdatePageNameEmpty",
     Maker<TKVXUpdatePageNameCommand>(uint8_t{2}, std::string(), std::string(), false, false),
     FromHex("18 00 02 00 00 00 00 00 00"), "", false, 2000},
    {"UpdateGaugeName", Maker<TKVXUpdateGaugeNameCommand>(uint8_t{1}, uint8_t{4}, std::string("RPM")),
     Wire().U16(25).U8(1).U8(4).Str("RPM"), "", false, 2000},
    {"SetPagesXML", Maker<TKVXSetPagesXMLCommand>(std::string("c:\\pagesxml\\race.xml")),
     Wire().U16(27).Str("c:\\pagesxml\\race.xml"), "", false, 2000},
    {"RebootDevice", Maker<TKVXRebootDeviceCommand>(), FromHex("1c 00"), "", false, 2000},
    {"UpdatePageDimensions",
     Maker<TKVXUpdatePageDimensionsCommand>(int32_t{800}, int32_t{480}, std::string("glob"),
                                            std::string(), std::string("rows"),
                                            std::string("maps")),
     FromHex("21 00 20 03 00 00 e0 01 00 00") + Wire().Str("glob").Str("").Str("rows").Str("maps").bytes(),
     "", false, 2000},
    {"SendGaugeDelta", Maker<TKVXSendGaugeDeltaCommand>(uint8_t{1}, uint8_t{2}, int32_t{-5}, int32_t{10}),
     FromHex("22 00 01 02 fb ff ff ff 0a 00 00 00"), Wire().I32(-3).I32(250), false, 2000},
    {"DuplicateCurrentPage", Maker<TKVXDuplicateCurrentPageCommand>(), FromHex("23 00"), "", false,
     2000},
    {"SwapPages", Maker<TKVXSwapPagesCommand>(uint8_t{0}, uint8_t{5}), FromHex("24 00 00 05"), "",
     false, 2000},
    {"ExportPage", Maker<TKVXExportPageCommand>(uint8_t{4}, std::string("c:\\exports\\p.xmp")),
     Wire().U16(37).U8(4).Str("c:\\exports\\p.xmp"), "", true, 2000},
    {"ImportPage", Maker<TKVXImportPageCommand>(std::string("c:\\exports\\p.xmp")),
     Wire().U16(38).Str("c:\\exports\\p.xmp"), "", true, 10000},
    {"ExportGauge", Maker<TKVXExportGaugeCommand>(uint8_t{6}, std::string("c:\\exports\\g.xmg")),
     Wire().U16(39).U8(6).Str("c:\\exports\\g.xmg"), "", true, 10000},
    {"ImportGauge", Maker<TKVXImportGaugeCommand>(std::string("c:\\exports\\g.xmg")),
     Wire().U16(40).Str("c:\\exports\\g.xmg"), "", true, 10000},
    {"SetStartupPage", Maker<TKVXSetStartupPageCommand>(uint8_t{2}), FromHex("2b 00 02"), "", true,
     2000},
    {"SwapGauges", Maker<TKVXSwapGaugesCommand>(uint8_t{0}, uint8_t{3}, uint8_t{2}),
     FromHex("2c 00 00 03 02"), "", true, 2000},
    {"DuplicateGauge", Maker<TKVXDuplicateGaugeCommand>(uint8_t{7}, uint8_t{4}), FromHex("2d 00 04"),
     "", true, 2000},
    {"ExecuteScreenTouch", Maker<TKVXExecuteScreenTouch>(uint8_t{8}), FromHex("30 00 08"), "", true,
     2000},
    {"RecompileDataRowScript", Maker<TKVXRecompileDataRowScriptCommand>(), FromHex("39 00"), "",
     false, 2000},
    // Composite entries and groups.
    {"UpdateCompositePage", Maker<TKVXUpdateCompositePageCommand>(uint8_t{3}, uint8_t{2}, Entry()),
     FromHex("11 00 03 02") + FromHex(EntryHex), "", false, 2000},
    {"AddCompositePage", Maker<TKVXAddCompositePageCommand>(uint8_t{3}, uint8_t{0}, Entry()),
     FromHex("12 00 03 00") + FromHex(EntryHex), "", false, 2000},
    {"DeleteCompositeGroup", Maker<TKVXDeleteCompositeGroupCommand>(uint8_t{5}, uint8_t{1}),
     FromHex("13 00 05 01"), "", false, 2000},
    {"DeleteCompositePage", Maker<TKVXDeleteCompositePageCommand>(uint8_t{5}, uint8_t{1}, uint8_t{4}),
     FromHex("14 00 05 01 04"), "", false, 2000},
    {"AddCompositeGroup", Maker<TKVXAddCompositeGroupCommand>(uint8_t{8}), FromHex("15 00 08"), "",
     false, 2000},
    {"ChangeComposite", Maker<TKVXChangeCompositeCommand>(uint8_t{2}, uint8_t{6}, uint8_t{9}),
     FromHex("16 00 02 06 09"), "", false, 2000},
    // Definitions and encoder modes: a 4-byte index and a 1-byte one.
    {"UpdateDefinition",
     Maker<TKVXUpdateDefinitionCommand>(int32_t{300}, std::string("MAXRPM"), std::string("8000"),
                                        std::string("word")),
     FromHex("1e 00 2c 01 00 00") + Wire().Str("MAXRPM").Str("8000").Str("word").bytes(), "", false,
     2000},
    {"DeleteDefinition", Maker<TKVXDeleteDefinitionCommand>(int32_t{-2}), FromHex("1f 00 fe ff ff ff"),
     "", false, 2000},
    {"UpdateEncoderMode",
     Maker<TKVXUpdateEncoderModeCommand>(uint8_t{7}, std::string("Left"), std::string(),
                                         std::string("Press")),
     FromHex("37 00 07") + Wire().Str("Left").Str("").Str("Press").bytes(), "", true, 2000},
    {"DeleteEncoderMode", Maker<TKVXDeleteEncoderModeCommand>(uint8_t{255}), FromHex("38 00 ff"), "",
     false, 2000},
};

class EditFamily : public EditCommands, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditFamily, SendsExactlyItsRequestAndSucceedsOnStatusZero) {
  const EditCase &C = GetParam();
  // The status byte follows any leading reply fields, here 0.
  Peer.On(C.Request, C.Leading + Wire().U8(0).bytes());
  auto Command = C.Make(Connect());
  EXPECT_TRUE(Command->Execute());
  EXPECT_TRUE(Command->CommandResult());
  EXPECT_EQ(Command->Result(), 0);
  // A command code fits in one byte, so it must equal the first request byte.
  EXPECT_EQ(Command->CommandCode, static_cast<uint8_t>(C.Request[0]));
  EXPECT_TRUE(Peer.WaitDone());
  EXPECT_TRUE(Command->HasSocket()); // the whole reply was read: still in step
}

TEST_P(EditFamily, NonZeroStatusIsKeptAndFailsOnlyTheZeroMembers) {
  const EditCase &C = GetParam();
  Peer.On(C.Request, C.Leading + Wire().U8(5).bytes());
  auto Command = C.Make(Connect());
  // With status 5 only the zero-status members fail, yet every member keeps 5 in Result.
  EXPECT_EQ(Command->Execute(), !C.ZeroStatusOnly);
  EXPECT_EQ(Command->Result(), 5);
}

TEST_P(EditFamily, StatusIsAwaitedForItsOwnTimeOut) {
  // A status later than 2000 ms. The members that wait 2000 ms time out:
  // shortened to 200 ms, against a status 700 ms late that a wait of 10000 ms
  // (1000 ms) would still take. The card transfers take it within their real
  // 10000 ms.
  const EditCase &C = GetParam();
  bool TimesOut = C.StatusTimeout == 2000;
  auto Command = C.Make(Connect());
  if (TimesOut) {
    ShortenReplyTimeouts(0.1);
    // Any leading fields are sent and the status comes 700 ms later, past the shortened 200 ms
    // wait. Execute fails, Result stays 0 and the socket is given up.
    test::ReplyAhead(Peer, C.Leading, C.Request).Stall(700).Reply(Wire().U8(0));
  } else {
    // The leading fields arrive at once and the status 2300 ms later: past 2000 ms but inside
    // 10000 ms, so only the long time-out accepts it.
    Peer.Expect(C.Request).Reply(C.Leading).Stall(2300).Reply(Wire().U8(0));
  }
  EXPECT_EQ(Command->Execute(), !TimesOut);
  EXPECT_EQ(Command->Result(), 0);
  EXPECT_EQ(Command->HasSocket(), !TimesOut);
}

TEST_P(EditFamily, WithoutSocketNothingIsSent) {
  // A null socket must make Execute fail before anything is written.
  auto Command = GetParam().Make(nullptr);
  EXPECT_FALSE(Command->Execute());
  EXPECT_FALSE(Command->CommandResult());
}

// Each generated test is named after its member's Name field.
INSTANTIATE_TEST_SUITE_P(Members, EditFamily, ::testing::ValuesIn(Family),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(EditCommands, GaugeDeltaReadsTheNewPositionBeforeTheStatus) {
  // Two 32-bit fields, new X and then new Y, come before the status byte.
  Peer.On(FromHex("22 00 01 02 fb ff ff ff 0a 00 00 00"), Wire().I32(-3).I32(250).U8(0));
  TKVXSendGaugeDeltaCommand C(Connect(), 1, 2, -5, 10);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.NewX, -3);
  EXPECT_EQ(C.NewY, 250);
}

TEST_F(EditCommands, GaugeDeltaWithoutNewYFailsBeforeTheStatus) {
  // NewX and half of NewY, then silence.
  ShortenReplyTimeouts();
  TKVXSendGaugeDeltaCommand C(Connect(), 1, 2, -5, 10);
  // Six bytes answer an eight-byte pair, so the read of NewY stops short.
  test::ReplyAhead(Peer, Wire().I32(40).U16(7), FromHex("22 00 01 02 fb ff ff ff 0a 00 00 00"));
  EXPECT_FALSE(C.Execute());
  // NewX is kept because it was read whole, while the cut-off NewY and the never-read status stay
  // 0.
  EXPECT_EQ(C.NewX, 40);
  EXPECT_EQ(C.NewY, 0);
  EXPECT_EQ(C.Result(), 0);
}

TEST_F(EditCommands, DeletePageRefusalKeepsItsReason) {
  // DeletePage is a zero-status member: status 2 fails it, but the status stays readable.
  Peer.On(FromHex("0e 00 01"), Wire().U8(2));
  TKVXDeletePageCommand C(Connect(), 1);
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.Result(), 2);
}

TEST_F(EditCommands, DuplicateGaugeNeverSendsThePage) {
  // Both commands are expected to send the same three bytes, so the page given first (7 or 200) is
  // kept on the command but never written.
  Peer.On(FromHex("2d 00 04"), Wire().U8(0)).On(FromHex("2d 00 04"), Wire().U8(0));
  auto Socket = Connect();
  TKVXDuplicateGaugeCommand First(Socket, 7, 4);
  TKVXDuplicateGaugeCommand Second(Socket, 200, 4);
  EXPECT_TRUE(First.Execute());
  EXPECT_TRUE(Second.Execute());
  EXPECT_EQ(Second.Page, 200);
  EXPECT_TRUE(Peer.WaitDone());
}

TEST_F(EditCommands, TransferStatusLaterThanItsTimeOutFails) {
  ShortenReplyTimeouts(); // 10000 ms -> 500 ms
  // The 1500 ms stall outlasts the 500 ms wait.
  Peer.Expect(Wire().U16(38).Str("p.xmp")).Stall(1500).Reply(Wire().U8(0));
  TKVXImportPageCommand C(Connect(), "p.xmp");
  EXPECT_FALSE(C.Execute());
}

TEST_F(EditCommands, StringTooLongForTheWireSendsNoPartOfTheRequest) {
  // 65536 characters is one more than a 16-bit length can hold.
  const std::string Long(65536, 's');
  auto Socket = Connect();
  std::unique_ptr<TKVXCommand> Refused[] = {
      std::make_unique<TKVXUpdatePageDimensionsCommand>(Socket, 800, 480, "", "", "", Long),
      std::make_unique<TKVXUpdateDefinitionCommand>(Socket, 0, "NAME", Long, "string"),
      std::make_unique<TKVXUpdateEncoderModeCommand>(Socket, 1, Long, "", "")};
  // Each command must be refused whole, before any byte of its request is written.
  for (auto &C : Refused)
    EXPECT_FALSE(C->Execute());
  // The connection is still in step: the next command's bytes come first.
  Peer.On(FromHex("0d 00"), Wire().U8(0));
  TKVXAddPageCommand Next(Socket);
  EXPECT_TRUE(Next.Execute());
  EXPECT_TRUE(Peer.WaitDone());
  // Received holding only the AddPage bytes shows that none of the three refused requests left a
  // partial write on the link.
  EXPECT_EQ(Peer.Received(), FromHex("0d 00"));
}

} // namespace
