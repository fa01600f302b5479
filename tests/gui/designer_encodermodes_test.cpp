/*
 * Tests of the encoder modes editor, built the same way as the definitions tests: a scripted peer
 * answers the modes request, and each test edits the grid or presses buttons. The tests then check
 * the bytes sent, the grid rows and the recorded messages. The grid numbers its rows from 1
 * whatever numbers the controller sends, and each ended edit sends the whole row. Import downloads
 * c:\kvx.ini from the controller, parses its encoder section, and sends one update per mode read,
 * growing the grid as the statuses arrive. A parameterized suite feeds well-formed, empty and
 * malformed INI texts through that import.
 */
#include "editorsfixture.h"

namespace {

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::TestMode;

// Expected as the last message of every import that produced at least one mode.
const char *const Complete = "The encoder modes import is complete. Be sure to save the XML.";

class EncoderModes : public test::EditorsFixture {
protected:
  // Registers the reply, presses the designer's Encoder Modes button, checks the request went out,
  // and waits for the view to be realized.
  void OpenModes(const std::vector<TestMode> &Table) {
    Peer.On(test::EncoderModesRequest(), test::EncoderModesReply(Table));
    ASSERT_TRUE(test::Press(D().EncoderModesButton));
    ExpectSent(test::EncoderModesRequest());
    ASSERT_TRUE(PumpUntil([&] { return Modes().ModesGrid.View().get_realized(); }));
  }
  std::vector<TestMode> FourModes() {
    return {{1, "nextpage", "prevpage", "go"},
            {2, "up", "down", "enter"},
            {3, "louder", "quieter", "mute"},
            {4, "a", "b", "c"}};
  }
  // Presses "Import from INI file..." with Ini as the controller's file and
  // expects the download, then the updates of Imported, answered with Statuses
  // (0 where none is given).
  void Import(const std::string &Ini, const std::vector<TestMode> &Imported,
              const std::vector<uint8_t> &Statuses = {}) {
    // Example: Statuses {0, 1, 0} for three modes answers the second update with status 1 and the
    // others with 0.
    Peer.On(test::GetFileRequest("c:\\kvx.ini"), test::FileReply(Ini));
    Bytes Updates;
    for (std::size_t I = 0; I < Imported.size(); ++I) {
      Peer.On(test::UpdateModeRequest(Imported[I]), test::Status(I < Statuses.size() ? Statuses[I] : 0));
      Updates += test::UpdateModeRequest(Imported[I]);
    }
    ASSERT_TRUE(test::Press(Modes().ImportButton));
    // The download must come first, followed by the updates in the order of Imported.
    ExpectSent(test::GetFileRequest("c:\\kvx.ini") + Updates);
  }
};

TEST_F(EncoderModes, OpenNumbersTheRowsFromOne) {
  // The controller's own numbers are not what the grid shows: row r is mode r.
  OpenModes({{3, "nextpage", "prevpage", "go"}, {7, "up", "", "enter"}, {9, "", "", ""}});
  EXPECT_EQ(Modes().Caption(), "Encoder Modes");
  EXPECT_EQ(GridRow(Modes().ModesGrid, 0),
            (std::vector<std::string>{"Index", "Left Action", "Right Action", "Press Action"}));
  EXPECT_EQ(GridRows(Modes().ModesGrid),
            (std::vector<std::vector<std::string>>{{"1", "nextpage", "prevpage", "go"},
                                                   {"2", "up", "", "enter"},
                                                   {"3", "", "", ""}}));
  ASSERT_TRUE(test::Press(Modes().CloseButton));
  EXPECT_FALSE(Modes().Visible());
  // Reopening with an empty table leaves only the header row.
  OpenModes({});
  EXPECT_EQ(Modes().ModesGrid.RowCount(), 1);
}

// On an empty grid Add sends mode 1 with the defaults nextpage, prevpage, go; with three rows it
// sends mode 4, adds the row and selects it.
TEST_F(EncoderModes, AddSendsTheNextModeWithItsDefaultActions) {
  OpenModes({});
  Peer.On(test::UpdateModeRequest({1, "nextpage", "prevpage", "go"}), test::Status());
  ASSERT_TRUE(test::Press(Modes().AddButton));
  ExpectSent(test::UpdateModeRequest({1, "nextpage", "prevpage", "go"}));
  EXPECT_EQ(GridRows(Modes().ModesGrid),
            (std::vector<std::vector<std::string>>{{"1", "nextpage", "prevpage", "go"}}));

  ASSERT_TRUE(test::Press(Modes().CloseButton));
  OpenModes({{1, "a", "b", "c"}, {2, "a", "b", "c"}, {3, "a", "b", "c"}});
  Peer.On(test::UpdateModeRequest({4, "nextpage", "prevpage", "go"}), test::Status());
  ASSERT_TRUE(test::Press(Modes().AddButton));
  ExpectSent(test::UpdateModeRequest({4, "nextpage", "prevpage", "go"}));
  EXPECT_EQ(Modes().ModesGrid.RowCount(), 5);
  EXPECT_EQ(Modes().ModesGrid.Row(), 4);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(EncoderModes, EveryEndedEditSendsTheRowAsItStands) {
  OpenModes(FourModes());
  Peer.On(test::UpdateModeRequest({2, "scroll", "down", "enter"}), test::Status())
      .On(test::UpdateModeRequest({2, "scroll", "down", "enter"}), test::Status())
      .On(test::UpdateModeRequest({3, "louder", "", "mute"}), test::Status());
  // Row 2 is mode 2; the third edit clears row 3's right action and sends the empty string.
  TypeIntoCell(Modes().ModesGrid, 1, 2, "scroll");
  TypeIntoCell(Modes().ModesGrid, 2, 2, "down"); // unchanged, sent all the same
  TypeIntoCell(Modes().ModesGrid, 2, 3, "");
  ExpectSent(test::UpdateModeRequest({2, "scroll", "down", "enter"}) +
             test::UpdateModeRequest({2, "scroll", "down", "enter"}) +
             test::UpdateModeRequest({3, "louder", "", "mute"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(EncoderModes, AnIndexCellCannotTakeAnotherModesNumber) {
  OpenModes(FourModes());
  // Mode 3 is already in row 3, so a message appears, nothing is sent and the cell reverts to "2".
  TypeIntoCell(Modes().ModesGrid, 0, 2, "3");
  ExpectNothingSent();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Encoder mode 3 is already in the list. The index was not "
                                     "changed."});
  EXPECT_EQ(Modes().ModesGrid.Cells(0, 2), "2");

  // A number no row has names a mode of its own, as the edit always did.
  Peer.On(test::UpdateModeRequest({9, "up", "down", "enter"}), test::Status());
  TypeIntoCell(Modes().ModesGrid, 0, 2, "9");
  ExpectSent(test::UpdateModeRequest({9, "up", "down", "enter"}));

  // Outside 1 to 255, or no number: the conversion error, nothing sent.
  for (const char *Bad : {"0", "256", "two"}) {
    Seen.clear();
    TypeIntoCell(Modes().ModesGrid, 0, 3, Bad);
    ExpectNothingSent();
    ASSERT_EQ(Seen.size(), 1u) << Bad;
    EXPECT_EQ(Seen[0].Kind, kvx::TDialogKind::Error) << Bad;
    // The row's number "3" is put back in the cell before the next bad value is tried.
    Modes().ModesGrid.SetCells(0, 3, "3");
  }
}

// Deleting row 2 sends mode 2 and removes the row at once: four rows remain (header plus three)
// with "louder" moved up into row 2 before the reload, which is then shown numbered 1 to 3.
TEST_F(EncoderModes, DeleteRemovesTheRowAtOnceAndThenShowsTheControllersTable) {
  OpenModes(FourModes());
  ClickGridRow(Modes().ModesGrid, 2);
  std::vector<TestMode> After = FourModes();
  After.erase(After.begin() + 1);
  Peer.On(test::DeleteModeRequest(2), test::Status())
      .On(test::EncoderModesRequest(), test::EncoderModesReply(After));
  ASSERT_TRUE(test::Press(Modes().DeleteButton));
  EXPECT_EQ(Modes().ModesGrid.RowCount(), 4);
  EXPECT_EQ(Modes().ModesGrid.Cells(1, 2), "louder");
  ExpectSent(test::DeleteModeRequest(2) + test::EncoderModesRequest());
  EXPECT_EQ(GridRows(Modes().ModesGrid),
            (std::vector<std::vector<std::string>>{{"1", "nextpage", "prevpage", "go"},
                                                   {"2", "louder", "quieter", "mute"},
                                                   {"3", "a", "b", "c"}}));
  EXPECT_TRUE(Messages.empty());
}

// A single mode in the grid is enough to refuse the import before anything is downloaded.
TEST_F(EncoderModes, ImportIsRefusedWhileTheGridHoldsModes) {
  OpenModes({{1, "a", "b", "c"}});
  ASSERT_TRUE(test::Press(Modes().ImportButton));
  ExpectNothingSent();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"You need to delete all existing encoder mode entries first."});
}

// Imported lists both the updates expected in order and the rows the grid should end with.
struct IniImport {
  const char *Name;
  std::string Ini;
  std::vector<TestMode> Imported;
  // The report of the lines the import could not read, empty for none.
  std::string Skipped;
};

class EncoderModesImport : public EncoderModes, public ::testing::WithParamInterface<IniImport> {};

TEST_P(EncoderModesImport, SendsEachModeInOrderAndGrowsTheGridRowByRow) {
  const IniImport &P = GetParam();
  OpenModes({});
  Import(P.Ini, P.Imported);
  std::vector<std::vector<std::string>> Rows;
  for (const TestMode &M : P.Imported)
    Rows.push_back({std::to_string(M.Index), M.Left, M.Right, M.Press});
  EXPECT_EQ(GridRows(Modes().ModesGrid), Rows);
  std::vector<std::string> Expected;
  // The skipped-lines report comes first, and Complete follows only when at least one mode was
  // imported; PendingImports back at 0 means every update was answered.
  if (!P.Skipped.empty())
    Expected.push_back(P.Skipped);
  if (!P.Imported.empty())
    Expected.push_back(Complete);
  EXPECT_EQ(Messages, Expected);
  EXPECT_EQ(Modes().PendingImports, 0);
  EXPECT_TRUE(MainForm->Connected);
}

// Section and key names match regardless of case, and blanks around keys and values are trimmed
// ("leftaction1 = spaced " gives "spaced"). In Messy, a repeated key, a broken header and a second
// encoder section are each reported, and every line after that second section is skipped too. The
// broken header does not end the section, since rightaction2 on the next line is still read. Lines
// before any section, or outside the encoder section, are ignored without a report.
INSTANTIATE_TEST_SUITE_P(
    Files, EncoderModesImport,
    ::testing::Values(
        IniImport{"WellFormed",
                  "[general]\r\nname=dash\r\n[encoder]\r\nleftaction1=nextpage\r\n"
                  "rightaction1=prevpage\r\npressaction1=go\r\nleftaction2=up\r\n"
                  "pressaction2=enter\r\nleftaction3=louder\r\n"
                  // No key of mode 4: mode 5 is not read.
                  "leftaction5=never\r\n[datalog]\r\nattributes=RPM\r\n",
                  {{1, "nextpage", "prevpage", "go"}, {2, "up", "", "enter"},
                   {3, "louder", "", ""}},
                  ""},
        IniImport{"OnlyThePressKey", "[Encoder]\nPressAction1=go\n", {{1, "", "", "go"}}, ""},
        IniImport{"NoEncoderSection", "[general]\nleftaction1=x\n", {}, ""},
        // Lines the reader skips outside the encoder section are not the import's.
        IniImport{"NoEncoderSectionAmongMess", "stray line\n[general]\nname=a\nname=b\n", {}, ""},
        IniImport{"MessOnlyOutsideTheEncoderSection",
                  "; settings\nstray=1\n[general]\nname=a\nNAME=b\nno equals\n"
                  "[encoder]\nleftaction1=x\n[General]\nk=v\n[datalog]\nattributes\n",
                  {{1, "x", "", ""}},
                  ""},
        IniImport{"Empty", "", {}, ""},
        IniImport{"Messy",
                  "leftaction9=before any section\n"
                  "[encoder]\n"
                  "leftaction1 = spaced \n"
                  "this line has no equals sign\n"
                  "\x7f\xfe\xff\n"
                  "leftaction1=second value\n"
                  "[encoder\n"
                  "rightaction2=prevpage\n"
                  "[ENCODER]\n"
                  "pressaction3=lost\n"
                  "pressaction2=go",
                  // The second [encoder] section is never read.
                  {{1, "spaced", "", ""}, {2, "", "prevpage", ""}},
                  "Some lines of c:\\kvx.ini could not be read and were skipped:\n"
                  "line 4: this line has no equals sign\n"
                  "line 5: \x7f\xc3\xbe\xc3\xbf\n"
                  "line 6: leftaction1=second value\n"
                  "line 7: [encoder\n"
                  "line 9: [ENCODER]\n"
                  "line 10: pressaction3=lost\n"
                  "line 11: pressaction2=go"},
        // Control bytes around a line are blanks to the reader; inside a value they stay.
        IniImport{"ControlBytes", std::string("\0\0\x01[encoder]\0\nleftaction1=a\x01" "b\n", 30),
                  {{1, "a\x01" "b", "", ""}},
                  ""}),
    [](const ::testing::TestParamInfo<IniImport> &I) { return I.param.Name; });

TEST_F(EncoderModes, RefusedImportedModeGetsNoRowAndTheImportGoesOn) {
  OpenModes({});
  // The second update is answered with status 1: its row is left blank, yet mode 3 is still sent
  // and shown, and only the Complete message appears.
  Import("[encoder]\nleftaction1=a\nleftaction2=b\nleftaction3=c\n",
         {{1, "a", "", ""}, {2, "b", "", ""}, {3, "c", "", ""}}, {0, 1, 0});
  EXPECT_EQ(GridRows(Modes().ModesGrid),
            (std::vector<std::vector<std::string>>{
                {"1", "a", "", ""}, {"", "", "", ""}, {"3", "c", "", ""}}));
  EXPECT_EQ(Messages, std::vector<std::string>{Complete});
  EXPECT_TRUE(MainForm->Connected);
}

// Disconnecting disables Add and Delete but leaves Import and Close enabled, hides the window and
// empties the grid to its header.
TEST_F(EncoderModes, DisconnectingClosesTheEditorAndEmptiesIt) {
  OpenModes(FourModes());
  EXPECT_TRUE(Modes().AddButton->get_sensitive());
  EXPECT_TRUE(Modes().DeleteButton->get_sensitive());
  Peer.On(test::LogoutRequest(), test::Status());
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_FALSE(Modes().Visible());
  EXPECT_FALSE(Modes().AddButton->get_sensitive());
  EXPECT_FALSE(Modes().DeleteButton->get_sensitive());
  EXPECT_TRUE(Modes().ImportButton->get_sensitive());
  EXPECT_TRUE(Modes().CloseButton->get_sensitive());
  EXPECT_EQ(Modes().ModesGrid.RowCount(), 1);
}

TEST_F(EncoderModes, Screenshot) {
  std::string Dir = test::ScreenshotDir();
  // Runs only when the screenshot directory is set; otherwise the test is skipped.
  if (Dir.empty())
    GTEST_SKIP() << "KVX_SCREENSHOT_DIR not set";
  OpenModes(FourModes());
  Modes().Window().move(0, 0);
  EXPECT_TRUE(test::SaveScreenshot(Dir + "/encoder-modes.png"));
}

} // namespace
