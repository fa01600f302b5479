/*
 * Tests the screen designer window itself: its initial layout and captions, the load chain when
 * opened on a page, and how connecting, disconnecting and reconnecting switch controls and reload
 * the grids. It also covers following page changes reported by the controller and the backup,
 * scripts menu, clear and font upload buttons. Everything runs against DesignerFixture's fake
 * controller (Peer), its recorded message boxes (Messages, Seen) and its helpers such as Open,
 * ScriptLoad, Notify and ExpectSent. Font tests write a real file under Dir and answer the open
 * dialog through SetOpenDialogAnswerer, which teardown resets so the next test gets no answer from
 * it.
 */
#include "designerfixture.h"

#include <cstdio>

#include "app/backup.h"
#include "platform/filedialog.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::Wire;

class DesignerWindow : public test::DesignerFixture {};

TEST_F(DesignerWindow, ComponentsAsLaidOut) {
  // Start without connecting: the designer is built but hidden, and only controls that need no
  // connection are enabled.
  Start();
  EXPECT_EQ(D().Caption(), "Screen Designer");
  EXPECT_FALSE(D().Visible());
  struct {
    Gtk::Button *Button;
    const char *Caption;
    bool Enabled;
  } Buttons[] = {
      {D().UseXML, "Use Selected XML", false},    {D().NewPagesetButton, "New XML...", false},
      {D().SaveAsButton, "Save on KVX As...", false}, {D().BackupButton, "Backup...", true},
      {D().ScreenSizeButton, "Screen Size...", false}, {D().AddPageButton, "Add Page", false},
      {D().EditCompositesButton, "Composites...", false},
      {D().DefinitionsButton, "Definitions...", false},
      {D().ScriptsMenuButton, "Scripts...", false},  {D().LinkMapsButton, "Link Maps...", false},
      {D().AddFontButton, "Add Font...", false},
      {D().EncoderModesButton, "Encoder Modes...", false},
      {D().AddGaugeButton, "Add Gauge", false},     {D().DeleteGaugeButton, "Delete Gauge", false},
      {D().RedrawButton, "Resync", true},           {D().DescribeButton, "Describe...", true},
      {D().DoAction, "Do Action", false},           {D().Button3, "Clear", true},
  };
  // The label and enabled state of each button are checked together; the caption is streamed so a
  // failure names the button.
  for (auto &B : Buttons) {
    EXPECT_EQ(B.Button->get_label(), B.Caption);
    EXPECT_EQ(B.Button->get_sensitive(), B.Enabled) << B.Caption;
  }
  for (Gtk::Button *Arrow : {D().MoveGaugeUpList, D().MoveGaugeDownList, D().GaugeUp,
                             D().GaugeLeft, D().GaugeRight, D().GaugeDown})
    EXPECT_FALSE(Arrow->get_sensitive());
  EXPECT_EQ(D().DescribeButton->get_tooltip_text(),
            "Describe the attribute in the current gauge (if present)");
  EXPECT_EQ(D().NightMode->get_label(), "Night Mode");
  EXPECT_FALSE(D().NightMode->get_sensitive());
  EXPECT_EQ(D().DeltaListBox.Items(),
            (std::vector<std::string>{"1 pixel", "5 pixels", "10 pixels", "50 pixels",
                                      "100 pixels"}));
  EXPECT_EQ(D().DeltaListBox.ItemIndex(), 0);

  EXPECT_EQ(GridRow(D().PageGrid, 0),
            (std::vector<std::string>{"Page", "Name", "Script", "Carousel", "PassThrough"}));
  EXPECT_EQ(GridRow(D().GaugeGrid, 0),
            (std::vector<std::string>{"Index", "Gauge Type", "Name", "x", "y", "w", "h"}));
  EXPECT_EQ(GridRow(D().PropertyGrid, 0), (std::vector<std::string>{"Name", "Type", "Value"}));
  for (kvx::TStringGrid *Grid : {&D().PageGrid, &D().GaugeGrid, &D().PropertyGrid})
    EXPECT_EQ(Grid->RowCount(), 1);
  // Width 0 hides the page grid's Carousel and PassThrough columns and the gauge grid's x, y, w
  // and h columns.
  for (int Col : {3, 4})
    EXPECT_EQ(D().PageGrid.ColWidth(Col), 0);
  for (int Col : {3, 4, 5, 6})
    EXPECT_EQ(D().GaugeGrid.ColWidth(Col), 0);

  // Every child of these menus is taken to be a menu item; the lambda collects the labels in
  // order.
  auto Labels = [](Gtk::Menu &Menu) {
    std::vector<std::string> L;
    for (Gtk::Widget *W : Menu.get_children())
      L.push_back(static_cast<Gtk::MenuItem *>(W)->get_label());
    return L;
  };
  EXPECT_EQ(Labels(D().PageGridMenu),
            (std::vector<std::string>{"Duplicate Page", "Move Up", "Move Down", "Delete Page",
                                      "Export Page...", "Import Page...", "Set As Startup Page",
                                      "Carousel", "Pass touches to Always Page"}));
  EXPECT_TRUE(D().Carousel.get_active());
  EXPECT_FALSE(D().PassthroughTouches.get_active());
  EXPECT_EQ(Labels(D().GaugeGridMenu),
            (std::vector<std::string>{"Export Gauge...", "Import Gauge...", "Duplicate Gauge"}));
  EXPECT_EQ(Labels(D().ScriptsPopup),
            (std::vector<std::string>{"Startup Script...", "Global Script...",
                                      "Data Row Script..."}));

  // Default script names before any settings have been loaded.
  EXPECT_EQ(D().GlobalScript, "globalscript.pas");
  EXPECT_EQ(D().StartupScript, "startupscript.pas");
  EXPECT_EQ(D().DataRowScript, "datarowscript.pas");
  EXPECT_EQ(D().PropertiesGaugeRow, 0);
  EXPECT_TRUE(D().ReloadPropertiesOnSelect);
  // No script row is being edited yet.
  EXPECT_FALSE(D().ScriptRow);
  EXPECT_EQ(PageSaveForm->Caption(), "Page Save Progress");
  EXPECT_EQ(PageSaveForm->Label1->get_text(), "Saving Page:");
  EXPECT_EQ(PageSaveForm->Button1->get_label(), "OK");
  EXPECT_EQ(ScreenSizeForm->Caption(), "Screen Size");
  EXPECT_EQ(ScreenSizeForm->Button1->get_label(), "OK");
  EXPECT_EQ(ScreenSizeForm->Button2->get_label(), "Cancel");
}

// Opening the designer shows the page the controller shows.
class OpenOnPage : public test::DesignerFixture, public ::testing::WithParamInterface<int> {};

TEST_P(OpenOnPage, SendsTheLoadChainInOrderAndFillsTheGrids) {
  uint8_t Page = static_cast<uint8_t>(GetParam());
  // Grid rows count the header, so page P is row P + 1 and is selected, loaded and current after
  // the load.
  Open(Page);
  EXPECT_TRUE(D().Visible());
  EXPECT_EQ(D().PageGrid.RowCount(), 5);
  EXPECT_EQ(GridRow(D().PageGrid, 1), (std::vector<std::string>{"0", "Always", "", "0", "0"}));
  // The star shows only in the grid: PageName(2) returns the name without it.
  EXPECT_EQ(GridRow(D().PageGrid, 2),
            (std::vector<std::string>{"1", "*Main", "main.pas", "1", "0"}));
  EXPECT_EQ(GridRow(D().PageGrid, 3),
            (std::vector<std::string>{"2", "Boost", "program boost;\r\nbegin\r\nend.", "1", "1"}));
  EXPECT_EQ(GridRow(D().PageGrid, 4), (std::vector<std::string>{"3", "Night", "", "0", "1"}));
  EXPECT_EQ(D().PageName(2), "Main");
  EXPECT_EQ(D().PageGrid.Row(), Page + 1);
  EXPECT_EQ(D().CurrentPage, Page);
  EXPECT_EQ(D().SelectedPageRow, Page + 1);
  EXPECT_EQ(D().LoadedPageRow, Page + 1);
  // The selected page's gauge list fills the gauge grid: header plus two gauges.
  EXPECT_EQ(D().GaugeGrid.RowCount(), 3);
  EXPECT_EQ(GridRow(D().GaugeGrid, 2),
            (std::vector<std::string>{"1", "ValueGauge", "boost", "300", "20", "120", "60"}));

  // Page size, script names and group come from the settings reply of the load chain.
  EXPECT_EQ(D().PageWidth, 800);
  EXPECT_EQ(D().PageHeight, 480);
  EXPECT_EQ(D().GlobalScript, "global.pas");
  EXPECT_EQ(D().StartupScript, "start.pas");
  EXPECT_EQ(D().DataRowScript, "rows.pas");
  EXPECT_EQ(D().EngineMapsGroup, "speeduino");

  EXPECT_EQ(D().XMLList.Items(), (std::vector<std::string>{"Race.xml", "street.xml"}));
  // The second XML entry is the one in use, so it is selected and shown.
  EXPECT_EQ(D().XMLList.ItemIndex(), 1);
  EXPECT_EQ(D().XMLList.Text(), "street.xml");
  EXPECT_TRUE(D().SaveAsButton->get_sensitive());
  // The log holds the controller's name, then the page count.
  EXPECT_EQ(D().Memo1.Text(), "dash-1\nThere are 4 pages in the controller.");
  EXPECT_TRUE(Messages.empty());
}

// Page 0 and page 3 are the first and last rows of the four-page list.
INSTANTIATE_TEST_SUITE_P(Pages, OpenOnPage, ::testing::Values(0, 3));

TEST_F(DesignerWindow, ConnectionSwitchesItsControls) {
  Open();
  // Widgets enabled only while connected; the same list is checked again after the disconnect.
  std::vector<Gtk::Widget *> Bound = {
      D().EditCompositesButton, D().DefinitionsButton, D().AddPageButton, D().AddGaugeButton,
      D().DeleteGaugeButton,    D().UseXML,            D().ScreenSizeButton, D().ScriptsMenuButton,
      D().GaugeLeft,            D().GaugeRight,        D().GaugeUp,        D().GaugeDown,
      D().NewPagesetButton,     D().NightMode,         D().AddFontButton,  D().LinkMapsButton,
      D().EncoderModesButton,   &D().StartupScriptItem, &D().GlobalScriptItem,
      &D().DataRowScriptItem};
  for (Gtk::Widget *W : Bound)
    EXPECT_TRUE(W->get_sensitive()) << W->get_name();
  // Ticking it toggles the controller's night mode; unticking it on the
  // disconnect sends nothing.
  Peer.On(Wire().U16(10).Str("NIGHTMODE"), test::Status());
  // Ticking it sends the request; the disconnect unticks it without sending anything.
  D().NightMode->set_active(true);
  ExpectSent(Wire().U16(10).Str("NIGHTMODE"));

  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  for (Gtk::Widget *W : Bound)
    EXPECT_FALSE(W->get_sensitive()) << W->get_name();
  EXPECT_FALSE(D().SaveAsButton->get_sensitive());
  // The disconnect also empties the XML list and the grids, but leaves the window visible and the
  // buttons that need no connection enabled.
  EXPECT_FALSE(D().NightMode->get_active());
  EXPECT_EQ(D().XMLList.Count(), 0);
  EXPECT_EQ(D().XMLList.Text(), "");
  for (kvx::TStringGrid *Grid : {&D().PageGrid, &D().GaugeGrid, &D().PropertyGrid})
    EXPECT_EQ(Grid->RowCount(), 1);
  EXPECT_TRUE(D().Visible());
  for (Gtk::Button *B : {D().BackupButton, D().RedrawButton, D().DescribeButton, D().Button3})
    EXPECT_TRUE(B->get_sensitive());
}

// Reconnecting while the designer is visible reloads everything; the gauges
// of the reselected row are requested again even when it is the same row.
class Reconnect : public test::DesignerFixture, public ::testing::WithParamInterface<int> {};

TEST_P(Reconnect, WhileVisibleReloadsEverything) {
  uint8_t Page = static_cast<uint8_t>(GetParam());
  // Page 2 is row 3; the parameter 2 reselects that same row after reconnecting, while 3 moves to
  // another row.
  Open(2);
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));

  // The second connection reports a different name, which the caption must show.
  Peer.On(test::VersionRequest(), test::VersionReply(7, "dash-2"));
  ScriptLoad(Page);
  ClickRow(0);
  ASSERT_TRUE(test::Press(MainForm->ConnectButton));
  // The reload ends with the reselected page's gauge list, so its two gauge rows mark completion.
  ASSERT_TRUE(PumpUntil([&] { return D().GaugeGrid.RowCount() == 3; }));
  Settle();
  // Two connections were made: the first from Open, the second from the reconnect.
  EXPECT_EQ(Peer.Connections(), 2);
  EXPECT_EQ(D().PageGrid.Row(), Page + 1);
  EXPECT_EQ(D().LoadedPageRow, Page + 1);
  EXPECT_EQ(D().Caption(), "Screen Designer - Connected to dash-2");
  EXPECT_TRUE(D().SaveAsButton->get_sensitive());
  EXPECT_EQ(D().XMLList.Count(), 2);
  EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, Reconnect, ::testing::Values(2, 3));

// The reload runs behind the logout and finds the connection gone: the
// version's box is the only one.
TEST_F(DesignerWindow, FailedVersionCheckWhileVisibleRunsTheLoadWithoutASecondBox) {
  Open(2);
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Messages.clear();
  // Version 6 does not match, so the connection is refused with one box.
  Peer.On(test::VersionRequest(), test::VersionReply(6));
  ClickRow(0);
  ASSERT_TRUE(test::Press(MainForm->ConnectButton));
  // Waits for both the box and the socket being gone before counting boxes.
  ASSERT_TRUE(PumpUntil([&] { return !Messages.empty() && !DeviceSocket; }));
  Settle();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("The Pi is running protocol version 6"), std::string::npos);
  // Nothing went out after the version request: the load found no connection.
  EXPECT_EQ(Peer.Received().substr(Peer.Received().size() - test::VersionRequest().size()),
            test::VersionRequest());
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(D().PageGrid.RowCount(), 1);
}

TEST_F(DesignerWindow, CurrentPageThatDoesNotArriveShowsItsMessageAndDisconnects) {
  Start();
  Connect();
  // Dropping the connection on the current page request stops the load chain at its start.
  Peer.Expect(test::CurrentPageRequest()).Drop();
  ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  Settle();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Unable to get the current page from the controller"});
  EXPECT_EQ(D().PageGrid.RowCount(), 1);
  EXPECT_FALSE(D().SaveAsButton->get_sensitive());
  // The attribute list queued behind it found the connection gone.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + test::CurrentPageRequest());
}

TEST_F(DesignerWindow, PageChangesOfTheControllerSelectThatPage) {
  Start();
  Connect();
  // Before any page is listed, a page change is ignored.
  D().FollowDevicePage(2);
  ExpectNothingSent();

  ScriptLoad(1);
  ASSERT_TRUE(test::Press(MainForm->ScreenDesignerButton));
  ExpectSent(LoadRequests(1));
  // Kept to show the following page change does not go through the user's page selection.
  std::string NameBefore = D().SavedPageName;

  // A page without gauges: its list, and no properties of a gauge it does
  // not have (the rows shown until the list arrives are the old page's).
  Peer.On(test::GaugeListRequest(3, false), test::GaugeListReply({}));
  // A controller notification naming page 3, which has no gauges.
  Notify(std::string("B") + char(42) + "3");
  ASSERT_TRUE(PumpUntil([&] { return D().PageGrid.Row() == 4; }));
  ExpectSent(test::GaugeListRequest(3, false));
  ExpectNothingSent();
  EXPECT_TRUE(MainForm->Connected);
  EXPECT_EQ(D().CurrentPage, 3);
  EXPECT_EQ(D().ReselectPage, 3);
  EXPECT_EQ(D().SelectedPageRow, 4);
  EXPECT_EQ(D().LoadedPageRow, 4);
  // With no gauges, -1 marks that no gauge's properties are shown, so none are requested.
  EXPECT_EQ(D().PropertiesGaugeRow, -1);
  EXPECT_EQ(D().SavedPageName, NameBefore); // the user's page selection did not run
  EXPECT_EQ(D().GaugeGrid.RowCount(), 1);

  // The page already shown, and a page the list does not have, send nothing.
  Notify(std::string("B") + char(42) + "3");
  // Page 3 is already shown and page 9 is not in the list, so neither notification sends anything.
  Notify(std::string("B") + char(42) + "9");
  PumpFor(200);
  ExpectNothingSent();
  EXPECT_EQ(D().PageGrid.Row(), 4);

  // A page with gauges: once its list has arrived, the first gauge is
  // selected as if the user had, and its properties are asked for.
  Peer.On(test::GaugeListRequest(2, false), test::GaugeListReply({{"NeedleGauge", "rpm", 0, 0, 100, 100}}))
      .On(Wire().U16(5).U8(2).U8(0), Wire().U8(0));
  Notify(std::string("B") + char(42) + "2");
  ASSERT_TRUE(PumpUntil([&] { return D().PageGrid.Row() == 3; }));
  // The first gauge's properties are asked for right after its list.
  ExpectSent(test::GaugeListRequest(2, false) + Wire().U16(5).U8(2).U8(0).bytes());
  EXPECT_EQ(D().GaugeGrid.RowCount(), 2);
}

TEST_F(DesignerWindow, ClearEmptiesOnlyTheLog) {
  Open();
  // Clear must leave the grids and the XML list as the load filled them.
  ASSERT_TRUE(test::Press(D().Button3));
  EXPECT_EQ(D().Memo1.Text(), "");
  EXPECT_EQ(D().PageGrid.RowCount(), 5);
  EXPECT_EQ(D().XMLList.Count(), 2);
}

TEST_F(DesignerWindow, ScriptsButtonOpensTheScriptsMenu) {
  Open();
  ASSERT_TRUE(test::Press(D().ScriptsMenuButton));
  // The popup opens only after the main loop runs, so the test waits for it and then closes it.
  ASSERT_TRUE(PumpUntil([&] { return D().ScriptsPopup.get_visible(); }));
  D().ScriptsPopup.popdown();
}

TEST_F(DesignerWindow, BackupButtonOpensTheBackupWindow) {
  Open();
  bool WasModal = false;
  // Polls every 10 ms until the backup window runs its modal loop, then cancels it; a timer is
  // used because pressing Backup blocks until the window closes.
  sigc::connection Closing = Glib::signal_timeout().connect(
      [&] {
        if (!BackupForm->InModalLoop())
          return true;
        WasModal = true;
        test::Press(BackupForm->CancelButton);
        return false;
      },
      10);
  ASSERT_TRUE(test::Press(D().BackupButton));
  Closing.disconnect();
  // WasModal proves the window ran modally and was answered, not closed by some other path.
  EXPECT_TRUE(WasModal);
  EXPECT_FALSE(BackupForm->Visible());
}

// The font upload, by what becomes of the upload.
struct FontCase {
  // The case's name, which also becomes the test's name.
  const char *Name;
  // Registers on the fake controller how the upload request is answered.
  std::function<void(test::FakeController &, const Bytes &)> Peer;
  std::vector<std::string> Messages;
  bool Connected;
};

// The explicit length keeps the embedded NUL, where a plain C string would stop at it.
const Bytes FontBytes("\0\1ttf-data\xff", 11);
const Bytes FontUpload = test::PutFileRequest("c:\\fonts\\Digital.ttf", FontBytes);

// A status of 0 stores the font, any other status is refused, and dropping the connection shows
// the lost connection box and disconnects.
const FontCase FontCases[] = {
    {"stored", [](test::FakeController &P, const Bytes &R) { P.On(R, test::Status(0)); },
     {"Font sent successfully. Use its name without the extension in the font attribute"}, true},
    {"not_stored", [](test::FakeController &P, const Bytes &R) { P.On(R, test::Status(1)); },
     {"Unable to upload the font"}, true},
    {"connection_lost", [](test::FakeController &P, const Bytes &R) { P.Expect(R).Drop(); },
     {"The connection to the server has been lost"}, false},
};

// Writes a real font file per case; teardown resets the dialog answerer and deletes the file.
class FontUploads : public test::DesignerFixture, public ::testing::WithParamInterface<FontCase> {
protected:
  void TearDown() override {
    kvx::SetOpenDialogAnswerer(nullptr);
    std::remove(FontPath.c_str());
    DesignerFixture::TearDown();
  }
  std::string FontPath;
};

TEST_P(FontUploads, SendTheChosenFileUnderTheFontsFolder) {
  Open();
  Messages.clear();
  FontPath = Dir + "/Digital.ttf";
  // The file must exist on disk because the designer reads the chosen file to upload it.
  FILE *F = std::fopen(FontPath.c_str(), "wb");
  std::fwrite(FontBytes.data(), 1, FontBytes.size(), F);
  std::fclose(F);
  std::string Filter;
  // Records the dialog's filter and answers it with the written file, as if the user chose it.
  kvx::SetOpenDialogAnswerer([&](kvx::TOpenDialog &Dialog) {
    Filter = Dialog.Filter;
    Dialog.FileName = FontPath;
    return true;
  });
  GetParam().Peer(Peer, FontUpload);
  ASSERT_TRUE(test::Press(D().AddFontButton));
  ExpectSent(FontUpload);
  ASSERT_TRUE(PumpUntil([&] { return !Messages.empty(); }));
  Settle();
  EXPECT_EQ(Filter, "Font Files (*.ttf)|*.ttf|");
  EXPECT_EQ(Messages, GetParam().Messages);
  EXPECT_EQ(MainForm->Connected, GetParam().Connected);
  // The buffered font data is released whatever became of the upload.
  EXPECT_TRUE(D().FontData.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FontUploads, ::testing::ValuesIn(FontCases),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(DesignerWindow, FontCancelledOrUnreadableSendsNothing) {
  Open();
  Messages.clear();
  // The answerer first cancels, then chooses a file that does not exist.
  bool Choose = false;
  kvx::SetOpenDialogAnswerer([&](kvx::TOpenDialog &Dialog) {
    Dialog.FileName = Dir + "/missing.ttf";
    return Choose;
  });
  ASSERT_TRUE(test::Press(D().AddFontButton));
  Choose = true;
  // Second press: the missing file gives one error box naming it, and nothing is sent or
  // disconnected.
  ASSERT_TRUE(test::Press(D().AddFontButton));
  kvx::SetOpenDialogAnswerer(nullptr);
  ExpectNothingSent();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error);
  EXPECT_NE(Seen[0].Text.find("missing.ttf"), std::string::npos) << Seen[0].Text;
  EXPECT_TRUE(MainForm->Connected);
}

// Saves a picture of the designer at its default size when KVX_SCREENSHOT_DIR
// names a folder (tools/screenshot.sh).
TEST_F(DesignerWindow, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  // Skips unless the screenshot folder is set.
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  Open(1);
  // Moves the window to the screen corner before taking the picture.
  D().Window().move(0, 0);
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/screen-designer.png"));
}

} // namespace
