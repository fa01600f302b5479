// The screen designer against the fake controller playing a small page set:
// four pages (page 1 the startup page, a file script and an inline one, mixed
// flags), two page-set files and three attributes. Replies come with the
// real time-outs; the test waits for each request it expects.
#pragma once

#include "appfixture.h"

#include "designer/pagesave.h"
#include "designer/screendesigner.h"
#include "designer/screensize.h"
#include "designer/scriptedit.h"

namespace test {

struct TestPage {
  std::string Name, Script;
  uint8_t Carousel, PassThrough;
};

struct TestGauge {
  std::string Type, Name;
  int32_t X, Y, W, H;
};

inline std::vector<TestPage> SmallPageSet() {
  return {{"Always", "", 0, 0},
          {"Main", "main.pas", 1, 0},
          {"Boost", "program boost;\r\nbegin\r\nend.", 1, 1},
          {"Night", "", 0, 1}};
}

// Requests, as the controller reads them.
inline Bytes CurrentPageRequest() { return Wire().U16(1); }
inline Bytes AttributeListRequest() { return Wire().U16(52); }
inline Bytes PageListRequest() { return Wire().U16(2); }
inline Bytes PagesXMLListRequest() { return Wire().U16(26); }
inline Bytes GaugeListRequest(uint8_t Page, bool SelectPage) {
  return Wire().U16(4).U8(Page).Bool(SelectPage);
}
inline Bytes PageRecordRequest(uint8_t Page, const std::string &Name, const std::string &Script,
                               bool Carousel, bool PassThrough) {
  return Wire().U16(24).U8(Page).Str(Name).Str(Script).Bool(Carousel).Bool(PassThrough);
}
inline Bytes SettingsRequest(int32_t W, int32_t H, const std::string &Global,
                             const std::string &Startup, const std::string &DataRow,
                             const std::string &Maps) {
  return Wire().U16(33).I32(W).I32(H).Str(Global).Str(Startup).Str(DataRow).Str(Maps);
}
inline Bytes GetFileRequest(const std::string &Name) { return Wire().U16(7).Str(Name); }
inline Bytes PutFileRequest(const std::string &Name, const std::string &Data) {
  return Wire().U16(8).Str(Name).File(Data);
}

// Replies.
inline Bytes PageListReply(const std::vector<TestPage> &Pages, uint8_t Startup = 1,
                           int32_t W = 800, int32_t H = 480) {
  Wire R;
  R.I32(W).I32(H).U8(Startup).Str("global.pas").Str("start.pas").Str("rows.pas").Str("speeduino");
  R.U8(static_cast<uint8_t>(Pages.size()));
  for (const TestPage &P : Pages)
    R.U8(0).Str(P.Name).Str(P.Script).U8(P.Carousel).U8(P.PassThrough);
  return R;
}
inline Bytes PagesXMLListReply() {
  return Wire().Str("c:\\pagesxml\\street.xml").Str("c:\\pagesxml\\street.xml")
      .Str("c:\\pagesxml\\Race.xml").Str("<END>");
}
inline Bytes AttributeListReply() {
  return Wire().Str("RPM").Str("Engine speed").Str("MAP").Str("Manifold pressure")
      .Str("TPS").Str("Throttle").Str("").Str("<END>").U8(0);
}
inline Bytes GaugeListReply(const std::vector<TestGauge> &Gauges) {
  Wire R;
  R.U8(static_cast<uint8_t>(Gauges.size()));
  for (const TestGauge &G : Gauges)
    R.U8(0).Str(G.Type).Str(G.Name).I32(G.X).I32(G.Y).I32(G.W).I32(G.H);
  return R;
}
inline std::vector<TestGauge> TwoGauges() {
  return {{"NeedleGauge", "rpm", 10, 20, 200, 200}, {"ValueGauge", "boost", 300, 20, 120, 60}};
}
inline Bytes FileReply(const std::string &Data, uint8_t Status = 0) {
  return Wire().File(Data).U8(Status);
}
inline Bytes Status(uint8_t S = 0) { return Wire().U8(S); }

class DesignerFixture : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Success paths wait for their replies with the real time-outs.
    SetReplyTimeoutScaleForTests(1.0);
    kvx::SetDialogAnswerer([this](kvx::TDialogRequest &R) {
      bool Answer = true;
      if (!Answers.empty()) {
        Answer = Answers.front();
        Answers.pop_front();
      }
      Seen.push_back(R);
      Messages.push_back(R.Text);
      if (R.Kind == kvx::TDialogKind::Input && !Inputs.empty()) {
        R.Value = Inputs.front();
        Inputs.pop_front();
      }
      if (OnDialog)
        OnDialog(R);
      return Answer;
    });
  }

  // Connects and counts the version request as sent.
  void Connect() {
    ConnectToPeer();
    Sent = VersionRequest();
  }

  // Scripts the load chain for a controller that shows Page.
  void ScriptLoad(uint8_t Page, const std::vector<TestPage> &Pages = SmallPageSet(),
                  const std::vector<TestGauge> &Gauges = TwoGauges()) {
    Peer.On(CurrentPageRequest(), Wire().U8(Page))
        .On(AttributeListRequest(), AttributeListReply())
        .On(PageListRequest(), PageListReply(Pages))
        .On(PagesXMLListRequest(), PagesXMLListReply())
        .On(GaugeListRequest(Page, true), GaugeListReply(Gauges));
  }
  Bytes LoadRequests(uint8_t Page) const {
    return CurrentPageRequest() + AttributeListRequest() + PageListRequest() +
           PagesXMLListRequest() + GaugeListRequest(Page, true);
  }

  // Connects, opens the designer with "Screen Designer..." and waits until
  // the controller's page and its gauges are shown.
  void Open(uint8_t Page = 1) {
    Start();
    Connect();
    ScriptLoad(Page);
    ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
    ExpectSent(LoadRequests(Page));
  }

  // Waits until the controller got More after what it got so far, and until
  // every reply handler queued by then has run.
  void ExpectSent(const Bytes &More) {
    Sent += More;
    PumpUntil([&] { return Peer.Received().size() >= Sent.size(); });
    EXPECT_EQ(Hex(Peer.Received()), Hex(Sent));
    Settle();
  }
  // Every command queued so far has been answered and handled; handlers
  // that queue further commands are followed until none is left.
  void Settle() {
    for (;;) {
      std::size_t Seen = Peer.Received().size();
      DrainCommands();
      if (Peer.Received().size() == Seen)
        return;
    }
  }
  // Nothing more reached the controller.
  void ExpectNothingSent() {
    Settle();
    EXPECT_EQ(Hex(Peer.Received()), Hex(Sent));
  }

  std::vector<std::string> GridRow(kvx::TStringGrid &Grid, int Row) {
    std::vector<std::string> Cells;
    for (int C = 0; C < Grid.ColCount(); ++C)
      Cells.push_back(Grid.Cells(C, Row));
    return Cells;
  }

  // Types Text into cell (Col, Row) through the cell's editor and ends the
  // edit as Return does.
  void TypeIntoCell(kvx::TStringGrid &Grid, int Col, int Row, const std::string &Text) {
    Grid.EditCell(Col, Row);
    ASSERT_TRUE(PumpUntil([&] { return Grid.Editor() != nullptr; }));
    Grid.Editor()->Entry().set_text(Text);
    Grid.Editor()->Entry().activate();
    PumpFor(20);
  }

  TScreenDesigner &D() { return *ScreenDesigner; }

  Bytes Sent;
  // The boxes' answers in order (OK/Yes when none is queued), the texts the
  // input boxes return (their preset when none is queued), every box shown
  // (as asked), and a look at the windows while a box is up.
  std::deque<bool> Answers;
  std::deque<std::string> Inputs;
  std::vector<kvx::TDialogRequest> Seen;
  std::function<void(const kvx::TDialogRequest &)> OnDialog;
};

} // namespace test
