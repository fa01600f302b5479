/*
 * Runs the query and gauge commands directly on the test thread against a scripted controller.
 * Each table case builds a command, registers its request and reply, and checks Execute's verdict,
 * CommandResult, that the socket is still held because the reply was read whole, and the decoded
 * fields. Further tests cover a protocol-version mismatch that gives up the connection,
 * count-driven lists cut short that keep their complete entries, and single-byte replies that
 * never come. The helpers build reply pieces with Wire, so each case can be read field by field.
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

class QueryCommands : public test::ConnectedPeerTest {};

// The version reply up to and including the version field.
Bytes VersionReply(uint16_t Version) {
  // Version, device name, two bytes, a 32-bit value, the id byte 42 and a build string. The checks
  // read DeviceId from the byte that follows the 32-bit value.
  return Wire().U16(Version).Str("KVX-7in").U8(1).U8(2).U32(99).U8(42).Str("build 5");
}

Bytes PageListHead(uint8_t Pages) {
  // Width and a negative height as signed 32-bit values, startup page 3, the four script and group
  // strings, then the page count.
  return Wire().I32(800).I32(-480).U8(3).Str("global.pas").Str("start.pas").Str("row.pas")
      .Str("maps").U8(Pages);
}

Bytes GaugeEntry(const std::string &Type, const std::string &Name, int32_t X) {
  // A leading byte, then type and name, then x, y, w and h as signed 32-bit values.
  return Wire().U8(9).Str(Type).Str(Name).I32(X).I32(-20).I32(300).I32(150);
}

Bytes PropertyEntry(const std::string &Name, const std::string &Type, const std::string &Value) {
  // A leading byte, then name, type and value strings.
  return Wire().U8(0).Str(Name).Str(Type).Str(Value);
}

struct ShapeCase {
  // Success is expected from Execute and from CommandResult alike. Check inspects the concrete
  // command after execution.
  const char *Name;
  std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
  Bytes Request;
  Bytes Reply;
  bool Success;
  std::function<void(TKVXCommand &)> Check;
};

class QueryShapes : public QueryCommands, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(QueryShapes, WritesTheRequestAndDecodesTheWholeReply) {
  const ShapeCase &Case = GetParam();
  // Registers the reply that the peer sends when the request arrives.
  Peer.On(Case.Request, Case.Reply);
  auto Command = Case.Make(Socket);
  EXPECT_EQ(Command->Execute(), Case.Success);
  EXPECT_EQ(Command->CommandResult(), Case.Success);
  EXPECT_TRUE(Command->HasSocket()); // the reply was read whole
  Case.Check(*Command);
  // Confirms that the peer received the request and that its script ran to the end.
  EXPECT_TRUE(Peer.WaitDone());
}

// A reference dynamic_cast throws std::bad_cast on a type mismatch, so a wrong factory fails the
// case instead of reading a different object.
template <class T> T &As(TKVXCommand &C) { return dynamic_cast<T &>(C); }

const ShapeCase Shapes[] = {
    {"Version", [](TSocketPtr S) { return std::make_unique<TKVXGetVersionCommand>(S); },
     Wire().U16(0), VersionReply(7), true,
     [](TKVXCommand &C) {
       auto &V = As<TKVXGetVersionCommand>(C);
       EXPECT_EQ(V.DeviceProtocolVersion, 7);
       EXPECT_EQ(V.DeviceName, "KVX-7in");
       EXPECT_EQ(V.DeviceId, 42);
     }},
    {"CurrentPage", [](TSocketPtr S) { return std::make_unique<TKVXGetCurrentPageCommand>(S); },
     Wire().U16(1), Wire().U8(4), true,
     [](TKVXCommand &C) { EXPECT_EQ(As<TKVXGetCurrentPageCommand>(C).CurrentPage, 4); }},
    {"PageList", [](TSocketPtr S) { return std::make_unique<TKVXGetPageListCommand>(S); },
     Wire().U16(2),
     Wire().Raw(PageListHead(3))
         .U8(7).Str("Main").Str("main.pas").U8(1).U8(0)
         .U8(7).Str("Boost").Str("").U8(0).U8(1)
         .U8(7).Str("").Str("x.pas").U8(2).U8(255),
     true,
     [](TKVXCommand &C) {
       auto &L = As<TKVXGetPageListCommand>(C);
       EXPECT_EQ(L.PageWidth, 800);
       EXPECT_EQ(L.PageHeight, -480);
       EXPECT_EQ(L.StartupPage, 3);
       EXPECT_EQ(L.GlobalScript, "global.pas");
       EXPECT_EQ(L.StartupScript, "start.pas");
       EXPECT_EQ(L.DataRowScript, "row.pas");
       EXPECT_EQ(L.EngineMapsGroup, "maps");
       EXPECT_EQ(L.PageCount, 3);
       using V = std::vector<std::string>;
       EXPECT_EQ(L.PageNames, (V{"Main", "Boost", ""}));
       EXPECT_EQ(L.PageScripts, (V{"main.pas", "", "x.pas"}));
       // Carousel and pass-through bytes are stored as decimal strings: 255 becomes "255".
       EXPECT_EQ(L.PageCarousels, (V{"1", "0", "2"}));
       EXPECT_EQ(L.PagePassThroughs, (V{"0", "1", "255"}));
     }},
    {"PageListWithoutPages", [](TSocketPtr S) { return std::make_unique<TKVXGetPageListCommand>(S); },
     Wire().U16(2), PageListHead(0), true,
     [](TKVXCommand &C) {
       auto &L = As<TKVXGetPageListCommand>(C);
       EXPECT_EQ(L.PageWidth, 800);
       EXPECT_EQ(L.EngineMapsGroup, "maps");
       EXPECT_TRUE(L.PageNames.empty() && L.PageScripts.empty() && L.PageCarousels.empty() &&
                   L.PagePassThroughs.empty());
     }},
    {"SetCurrentPage",
     [](TSocketPtr S) { return std::make_unique<TKVXSetCurrentPageCommand>(S, 6, true); },
     Wire().U16(3).U8(6).U8(1), Wire().U8(5), true,
     [](TKVXCommand &C) { EXPECT_EQ(As<TKVXSetCurrentPageCommand>(C).ReplyByte, 5); }},
    {"GaugeList",
     [](TSocketPtr S) {
       auto C = std::make_unique<TKVXGetGaugeListCommand>(S, false);
       // Page is set after construction and goes into the request ahead of the flag byte.
       C->Page = 2;
       return C;
     },
     Wire().U16(4).U8(2).U8(0),
     Wire().U8(2).Raw(GaugeEntry("NeedleGauge", "Boost", 10)).Raw(GaugeEntry("Text", "Label", -5)),
     true,
     [](TKVXCommand &C) {
       auto &L = As<TKVXGetGaugeListCommand>(C);
       ASSERT_EQ(L.GaugeCount(), 2);
       TGauge *G = L.Gauges.GetItem(0);
       EXPECT_EQ(G->GaugeType, "NeedleGauge");
       EXPECT_EQ(G->GaugeName, "Boost");
       EXPECT_EQ(G->x, 10);
       EXPECT_EQ(G->y, -20);
       EXPECT_EQ(G->w, 300);
       EXPECT_EQ(G->h, 150);
       EXPECT_EQ(L.Gauges.GetItem(1)->GaugeName, "Label");
       EXPECT_EQ(L.Gauges.GetItem(1)->x, -5);
     }},
    {"GaugeListEmpty",
     [](TSocketPtr S) {
       auto C = std::make_unique<TKVXGetGaugeListCommand>(S, true);
       C->Page = 0;
       return C;
     },
     Wire().U16(4).U8(0).U8(1), Wire().U8(0), true,
     [](TKVXCommand &C) { EXPECT_EQ(As<TKVXGetGaugeListCommand>(C).GaugeCount(), 0); }},
    {"GaugeProperties",
     [](TSocketPtr S) {
       auto C = std::make_unique<TKVXGetGaugePropertiesCommand>(S);
       // Page and Gauge are set after construction and are written into the request.
       C->Page = 2;
       C->Gauge = 5;
       return C;
     },
     Bytes("\x05\x00\x02\x05", 4),
     Wire().U8(2).Raw(PropertyEntry("Colour", "colour", "$00FF00"))
         .Raw(PropertyEntry("Max", "integer", "8000")),
     true,
     [](TKVXCommand &C) {
       auto &L = As<TKVXGetGaugePropertiesCommand>(C);
       ASSERT_EQ(L.PropertyCount(), 2);
       TProperty *P = L.Properties.GetItem(0);
       EXPECT_EQ(P->PropertyName, "Colour");
       EXPECT_EQ(P->PropertyType, "colour");
       EXPECT_EQ(P->PropertyValue, "$00FF00");
       EXPECT_EQ(L.Properties.GetItem(1)->PropertyValue, "8000");
     }},
    {"UpdateGaugeProperty",
     [](TSocketPtr S) {
       auto C = std::make_unique<TKVXUpdateGaugePropertyCommand>(S);
       C->Page = 1;
       C->Gauge = 3;
       C->PropertyName = "Max";
       C->PropertyValue = "9000";
       return C;
     },
     Wire().U16(6).U8(1).U8(3).Str("Max").Str("9000"), Wire().U8(0), true,
     [](TKVXCommand &C) { EXPECT_EQ(As<TKVXUpdateGaugePropertyCommand>(C).ReplyStatus, 0); }},
    {"UpdateGaugePropertyRefused",
     [](TSocketPtr S) {
       auto C = std::make_unique<TKVXUpdateGaugePropertyCommand>(S);
       // Page, Gauge and PropertyValue are left unset, and the request shows them as 0, 0 and an
       // empty string. The status 1 makes the command fail.
       C->PropertyName = "Max";
       return C;
     },
     Wire().U16(6).U8(0).U8(0).Str("Max").Str(""), Wire().U8(1), false,
     [](TKVXCommand &C) {
       EXPECT_EQ(As<TKVXUpdateGaugePropertyCommand>(C).ReplyStatus, 1);
       EXPECT_EQ(C.Result(), 0); // the verdict does not go to Result
     }},
    {"Logout", [](TSocketPtr S) { return std::make_unique<TKVXLogoutCommand>(S); },
     Bytes("\x35\x00", 2), Wire().U8(0), true,
     [](TKVXCommand &C) { EXPECT_EQ(C.Result(), 0); }},
    {"LogoutRefused", [](TSocketPtr S) { return std::make_unique<TKVXLogoutCommand>(S); },
     Bytes("\x35\x00", 2), Wire().U8(2), false,
     [](TKVXCommand &C) { EXPECT_EQ(C.Result(), 2); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, QueryShapes, ::testing::ValuesIn(Shapes),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(QueryCommands, VersionMismatchReadsNothingMoreAndGivesUpTheConnection) {
  // Both a lower and a higher version fail against the 7 that succeeds above. Each gets its own
  // controller and connection because the link is given up.
  for (uint16_t Other : {6, 8}) {
    FakeController Fresh;
    auto S = std::make_shared<kvx::TcpClient>();
    ASSERT_TRUE(S->Connect("127.0.0.1", Fresh.PortText(), 2000));
    Fresh.On(Wire().U16(0), VersionReply(Other));
    TKVXGetVersionCommand C(S);
    EXPECT_FALSE(C.Execute()) << Other;
    EXPECT_EQ(C.DeviceProtocolVersion, Other);
    EXPECT_EQ(C.DeviceName, "");
    // Name and id keep their defaults, because nothing after the version field is read.
    EXPECT_EQ(C.DeviceId, 0);
    // The rest of that reply is still on the wire: no later command may use the link.
    EXPECT_FALSE(C.HasSocket());
    TKVXLogoutCommand Next(S);
    // The next command on the same socket fails without sending anything; the controller received
    // only the version request.
    EXPECT_FALSE(Next.Execute());
    EXPECT_TRUE(Fresh.WaitDone());
    EXPECT_EQ(Fresh.Received(), Wire().U16(0).bytes());
    // Problems recorded by the controller become test failures.
    for (const auto &E : Fresh.Errors())
      ADD_FAILURE() << E;
  }
}

TEST_F(QueryCommands, VersionWithoutTheRestFailsButKeepsTheVersion) {
  ShortenReplyTimeouts();
  // Only the version field arrives. The rest times out under the shortened time-outs, but the
  // version is kept.
  test::ReplyAhead(Peer, Wire().U16(7), Wire().U16(0));
  TKVXGetVersionCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.DeviceProtocolVersion, 7);
  EXPECT_EQ(C.DeviceName, "");
}

TEST_F(QueryCommands, VersionThatNeverArrivesKeepsZero) {
  ShortenReplyTimeouts();
  Peer.Expect(Wire().U16(0));
  TKVXGetVersionCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  // With no reply at all the version keeps its initial 0.
  EXPECT_EQ(C.DeviceProtocolVersion, 0);
}

// A count that promises more entries than arrive: the complete entries stay,
// the half entry is dropped, the reply fails and the link is given up.
TEST_F(QueryCommands, GaugeListTruncatedInItsSecondEntryKeepsTheFirst) {
  ShortenReplyTimeouts();
  Bytes Second = GaugeEntry("Bar", "Half", 1);
  // The count promises three entries; one is complete and then only the first 12 bytes of the
  // second follow.
  test::ReplyAhead(Peer, Wire().U8(3).Raw(GaugeEntry("NeedleGauge", "Rpm", 0)).Raw(Second.substr(0, 12)),
                   Wire().U16(4).U8(0).U8(0));
  // The false flag and the default page 0 give the request's two zero bytes.
  TKVXGetGaugeListCommand C(Socket, false);
  EXPECT_FALSE(C.Execute());
  ASSERT_EQ(C.GaugeCount(), 1);
  EXPECT_EQ(C.Gauges.GetItem(0)->GaugeName, "Rpm");
  EXPECT_FALSE(C.HasSocket());
}

TEST_F(QueryCommands, PropertyListTruncatedInItsSecondEntryKeepsTheFirst) {
  ShortenReplyTimeouts();
  Bytes Second = PropertyEntry("Min", "integer", "0");
  test::ReplyAhead(Peer, Wire().U8(2).Raw(PropertyEntry("Max", "integer", "1")).Raw(Second.substr(0, 8)),
                   Wire().U16(5).U8(0).U8(0));
  TKVXGetGaugePropertiesCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  ASSERT_EQ(C.PropertyCount(), 1);
  EXPECT_EQ(C.Properties.GetItem(0)->PropertyName, "Max");
}

TEST_F(QueryCommands, PageListTruncatedInAPageEntryKeepsTheCompletePages) {
  ShortenReplyTimeouts();
  // Two pages are promised, but the second stops after its name "Two". All four page vectors hold
  // one entry each, so a half page adds to none of them.
  test::ReplyAhead(Peer, Wire().Raw(PageListHead(2)).U8(0).Str("One").Str("").U8(1).U8(1).U8(0).Str("Two"),
                   Wire().U16(2));
  TKVXGetPageListCommand C(Socket);
  EXPECT_FALSE(C.Execute());
  EXPECT_EQ(C.PageNames, std::vector<std::string>{"One"});
  EXPECT_EQ(C.PageCarousels.size(), 1u);
  EXPECT_EQ(C.PagePassThroughs.size(), 1u);
  EXPECT_EQ(C.PageScripts.size(), 1u);
}

TEST_F(QueryCommands, MissingReplyByteFailsEachSingleByteCommand) {
  ShortenReplyTimeouts();
  struct Case {
    Bytes Request;
    std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)> Make;
  };
  const Case Cases[] = {
      {Wire().U16(1), [](TSocketPtr S) { return std::make_unique<TKVXGetCurrentPageCommand>(S); }},
      {Wire().U16(3).U8(0).U8(0),
       [](TSocketPtr S) { return std::make_unique<TKVXSetCurrentPageCommand>(S, 0, false); }},
      {Wire().U16(53), [](TSocketPtr S) { return std::make_unique<TKVXLogoutCommand>(S); }},
  };
  // Each command gets its own controller and connection. With no reply byte, Execute fails and
  // Result stays 0.
  for (const Case &Each : Cases) {
    FakeController Fresh;
    auto S = std::make_shared<kvx::TcpClient>();
    ASSERT_TRUE(S->Connect("127.0.0.1", Fresh.PortText(), 2000));
    Fresh.Expect(Each.Request);
    auto C = Each.Make(S);
    // The hex form of the request names the failing case in the message.
    EXPECT_FALSE(C->Execute()) << test::Hex(Each.Request);
    EXPECT_EQ(C->Result(), 0);
    EXPECT_TRUE(Fresh.WaitDone());
    for (const auto &E : Fresh.Errors())
      ADD_FAILURE() << E;
  }
}

} // namespace
