// The map table creator, worked through its buttons: tune files written here,
// the three map files checked byte for byte against records laid out by the
// tests themselves, and the uploads as the fake controller received them.
#include "appfixture.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "app/CreateMapsForm.h"
#include "support/filechooser.h"

namespace {

using test::AppFixture;
using test::Bytes;
using test::PumpUntil;
using test::Wire;

// One engine-map record as the controller reads it.
struct Record {
  // Starts as 548 zero bytes: kind at byte 1, divisor at byte 2, 256 two-byte cells from offset 4
  // through 515, then 16 RPM bytes at 516 and 16 load bytes at 532 up to 547. Bytes 0 and 3 are
  // never set and stay zero.
  std::string Bytes = std::string(548, '\0');
  void Header(uint8_t Kind, uint8_t Divisor) {
    Bytes[1] = static_cast<char>(Kind);
    Bytes[2] = static_cast<char>(Divisor);
  }
  void Cell(int R, int C, int16_t V) {
    // The unsigned cast keeps the two's complement bits, so -7 becomes 0xFFF9 and is written low
    // byte first, as F9 then FF.
    uint16_t U = static_cast<uint16_t>(V);
    // Cells run row by row, 16 to a row: cell (3, 4) is index 52 and fills bytes 108 and 109.
    Bytes[4 + 2 * (16 * R + C)] = static_cast<char>(U & 0xFF);
    Bytes[5 + 2 * (16 * R + C)] = static_cast<char>(U >> 8);
  }
  void Rpm(int I, uint8_t V) { Bytes[516 + I] = static_cast<char>(V); }
  void Load(int I, uint8_t V) { Bytes[532 + I] = static_cast<char>(V); }
};

// Each bin text must become the byte at the same place in RpmStored. That byte is the value over
// 100 with the fraction dropped, so 750 and 749.6 both give 7, and 26000 gives 260, which a byte
// holds as 260 - 256 = 4.
const std::vector<std::string> RpmText = {"500",  "750",  "749.6", "6500", "26000", "1000",
                                          "1500", "2000", "2500",  "3000", "3500",  "4000",
                                          "4500", "5000", "5500",  "6000"};
const std::vector<uint8_t> RpmStored = {5, 7, 7, 65, 4, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
// LoadHalved holds these texts over 2, rounded half to even: 95 gives 48 from 47.5, 97 gives 48
// from 48.5, and 300 gives 150.
const std::vector<std::string> LoadText = {"95", "97", "300", "20",  "30",  "40",  "50",  "60",
                                           "70", "80", "90",  "100", "110", "120", "130", "140"};
const std::vector<uint8_t> LoadHalved = {48, 48, 150, 10, 15, 20, 25, 30,
                                         35, 40, 45,  50, 55, 60, 65, 70};
// The same loads taken whole, with 300 wrapping to 300 - 256 = 44 in a byte.
const std::vector<uint8_t> LoadWhole = {95, 97, 44, 20, 30, 40, 50, 60,
                                        70, 80, 90, 100, 110, 120, 130, 140};

// A cell whose text is not the plain integer of the base grid.
struct Cell {
  // Row and Col index the 16 by 16 grid. Text replaces the grid's number in the tune, and Stored
  // is the exact cell value the record must hold, with scaling already applied.
  int Row, Col;
  const char *Text;
  int16_t Stored;
};

// One map in a tune and what its record must hold. Cell (r, c) reads
// 16 r + c - 50 unless listed in Cells; it is stored times Times plus Add.
struct MapCase {
  const char *Table, *Units, *RpmBins, *LoadBins;
  const char *LoadUnits; // nullptr: no units attribute
  // Times and Add scale only the base grid. Divisor is the byte expected at offset 2, and Loads
  // points at the list the load bytes must equal, which does not follow from Divisor.
  int Times, Add;
  uint8_t Divisor;
  const std::vector<uint8_t> *Loads;
  std::vector<Cell> Cells;
};

// Firmware is written as the tune's version text, and Kind is the byte expected at offset 1 of all
// three records.
struct TuneCase {
  const char *Name;
  const char *Firmware;
  uint8_t Kind;
  MapCase Fuel, Spark, Afr;
};

// The listed cells fix how decimals are stored, rounded half to even after scaling. So 45.5 gives
// 46 but 44.5 gives 44, -7.5 with the offset 40 gives 32, and 0.25 times 10 gives 2. Likewise
// 45.75 times 10 gives 458, and 14.68 times 10 = 146.8 gives 147. The second case adds names in
// other letter cases and load units other than kPa, expecting divisor 1 and whole loads.
const TuneCase Tunes[] = {
    {"speeduino_kpa",
     "Speeduino 2023.05",
     0,
     {"veTable", "%", "rpmBins", "fuelLoadBins", "kPa", 1, 0, 2, &LoadHalved,
      {{0, 0, "45.5", 46}, {0, 1, "44.5", 44}}},
     {"advTable1", "deg", "rpmBins2", "mapBins1", "KPA", 1, 40, 1, &LoadHalved,
      {{0, 0, "15", 55}, {3, 4, "-7.5", 32}}},
     {"afrTable", "AFR", "rpmBinsAFR", "loadBinsAFR", "kpa", 10, 0, 2, &LoadHalved,
      {{0, 0, "14.7", 147}, {15, 15, "0.25", 2}}}},
    {"speeduino_other_units",
     "speeduino 202207-dev",
     0,
     {"VETABLE", "%", "RPMBINS", "FUELLOADBINS", "%", 1, 0, 1, &LoadWhole, {}},
     {"advTable1", "DEG", "rpmBins2", "mapBins1", nullptr, 1, 40, 1, &LoadWhole, {}},
     {"afrtable", "afr", "rpmBinsAFR", "loadBinsAFR", "TPS", 10, 0, 1, &LoadWhole, {}}},
    {"rusefi",
     "rusEFI master.2023.06.21.proteus_f4",
     1,
     {"veTable", "%", "veRpmBins", "veLoadBins", "kPa", 10, 0, 1, &LoadWhole,
      {{0, 0, "45.25", 452}, {0, 1, "45.75", 458}, {2, 2, "-1.5", -15}}},
     {"ignitionTable", "deg", "ignitionRpmBins", "ignitionLoadBins", "kPa", 10, 0, 1, &LoadHalved,
      {{0, 0, "12.5", 125}}},
     {"lambdaTable", "AFR", "lambdaRpmBins", "lambdaLoadBins", nullptr, 10, 0, 1, &LoadWhole,
      {{1, 1, "14.68", 147}}}},
};

// A constant as tune files write it: the numbers start on the line of the
// opening tag and end with a line break before the indented closing tag.
std::string Constant(const std::string &Name, const char *Units, const std::vector<std::string> &Lines) {
  // Constant("reqFuel", "ms", {"9.1"}) gives the opening tag with units="ms", then 9.1, a line
  // break and the indented closing tag. A null Units leaves the attribute out.
  std::string S = "    <constant name=\"" + Name + "\"";
  if (Units)
    S += std::string(" units=\"") + Units + "\"";
  S += ">";
  for (const std::string &L : Lines)
    S += L + "\n";
  return S + "    </constant>\n";
}

// Sixteen lines of 16 numbers, reading 16 r + c - 50 from -50 at (0, 0) to 205 at (15, 15). The
// texts of the case's Cells are put in their places.
std::vector<std::string> TableLines(const MapCase &M) {
  std::vector<std::vector<std::string>> Grid(16, std::vector<std::string>(16));
  for (int R = 0; R < 16; ++R)
    for (int C = 0; C < 16; ++C)
      Grid[R][C] = std::to_string(16 * R + C - 50);
  for (const Cell &X : M.Cells)
    Grid[X.Row][X.Col] = X.Text;
  std::vector<std::string> Lines;
  for (auto &Row : Grid) {
    std::string L;
    for (auto &T : Row)
      L += (L.empty() ? "" : " ") + T;
    Lines.push_back(L);
  }
  return Lines;
}

// Writes the table, the RPM bins and the load bins in that order. The RPM bins always carry units
// RPM, and the load bins carry the case's LoadUnits.
std::string Constants(const MapCase &M) {
  return Constant(M.Table, M.Units, TableLines(M)) + Constant(M.RpmBins, "RPM", RpmText) +
         Constant(M.LoadBins, M.LoadUnits, LoadText);
}

// Attributes follows the tag name directly, so it must begin with its own blank.
std::string Page(const std::string &Attributes, const std::string &Body) {
  return "  <page" + Attributes + ">\n" + Body + "  </page>\n";
}

// VersionTag names the element holding firmwareInfo, so a test can write it in another letter
// case. The bibliography and nPages are the same in every tune.
std::string Tune(const std::string &Firmware, const std::string &Pages,
                 const std::string &VersionTag = "versionInfo") {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<msq xmlns=\"http://www.msefi.com/:msq\">\n"
         "  <bibliography author=\"tests\" writeDate=\"today\"/>\n"
         "  <" + VersionTag + " fileFormat=\"5.0\" firmwareInfo=\"" + Firmware + "\" nPages=\"3\"/>\n" +
         Pages + "</msq>\n";
}

// Fuel and spark share the first page, behind a page without a number that
// holds a decoy fuel table; the AFR map has a page of its own.
std::string TuneOf(const TuneCase &T) {
  // The unnumbered first page holds a fuel table of the same name filled with rows of "1 2 3".
  // Records that match Expected therefore show that this table was not taken. reqFuel sits between
  // the fuel and spark constants.
  MapCase Decoy = T.Fuel;
  Decoy.Cells = {{0, 0, "99", 99}};
  return Tune(T.Firmware,
              Page("", Constant(Decoy.Table, Decoy.Units, std::vector<std::string>(16, "1 2 3"))) +
                  Page(" number=\"1\"", Constants(T.Fuel) +
                                            Constant("reqFuel", "ms", {"9.1"}) + Constants(T.Spark)) +
                  Page(" number=\"2\"", Constants(T.Afr)));
}

// Builds the record a run must write for M: scaled base grid, listed cells overwritten with
// Stored, then RPM and load bytes. For the Speeduino spark map, cell (1, 0) is (16 - 50) * 1 + 40
// = 6.
Record Expected(const MapCase &M, uint8_t Kind) {
  Record R;
  R.Header(Kind, M.Divisor);
  for (int Row = 0; Row < 16; ++Row)
    for (int C = 0; C < 16; ++C)
      R.Cell(Row, C, static_cast<int16_t>((16 * Row + C - 50) * M.Times + M.Add));
  for (const Cell &X : M.Cells)
    R.Cell(X.Row, X.Col, X.Stored);
  for (int I = 0; I < 16; ++I) {
    R.Rpm(I, RpmStored[I]);
    R.Load(I, (*M.Loads)[I]);
  }
  return R;
}

std::string Hex(const std::string &B) { return test::Hex(B); }

// Switches the C library to a locale that writes numbers with a decimal
// comma for as long as it lives, generating a German one when none exists.
class CommaLocale {
public:
  // The current locale's name is copied at once, because the string setlocale returns may be
  // overwritten by later setlocale calls.
  CommaLocale() : FSaved(std::setlocale(LC_ALL, nullptr)) {
    if (Try("de_DE.UTF-8"))
      return;
    // mkdtemp fills in the X's in place, so the template must be a writable array.
    char Folder[] = "/tmp/kvxlocaleXXXXXX";
    if (::mkdtemp(Folder)) {
      FFolder = Folder;
      std::vector<std::string> Argv = {"localedef", "-i", "de_DE", "-f", "UTF-8",
                                       FFolder + "/de_DE.UTF-8"};
      int Status = 0;
      try {
        // localedef is looked up on PATH and its output discarded. Its exit status is not checked,
        // since Try on the compiled locale decides. If it cannot be started, the Glib::Error is
        // caught and the named locales below are tried.
        Glib::spawn_sync("", Argv,
                         Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_STDOUT_TO_DEV_NULL |
                             Glib::SPAWN_STDERR_TO_DEV_NULL,
                         Glib::SlotSpawnChildSetup(), nullptr, nullptr, &Status);
        ::setenv("LOCPATH", FFolder.c_str(), 1);
        // glibc looks for compiled locales in the LOCPATH folder set just above. If loading still
        // fails, LOCPATH is dropped before the fallbacks.
        if (Try("de_DE.UTF-8"))
          return;
        ::unsetenv("LOCPATH");
      } catch (const Glib::Error &) {
      }
    }
    // A name counts only if its decimal point is a comma; the first that passes is kept.
    for (const char *Name : {"de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8",
                             "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"})
      if (Try(Name))
        return;
  }
  // Restores the saved locale, clears LOCPATH and deletes any generated folder, whether or not a
  // comma locale was found.
  ~CommaLocale() {
    std::setlocale(LC_ALL, FSaved.c_str());
    ::unsetenv("LOCPATH");
    if (!FFolder.empty())
      std::filesystem::remove_all(FFolder);
  }
  bool Active() const { return FActive; }

private:
  // A locale that loads but uses a point is undone at once, so a failed try leaves the saved
  // locale in place.
  bool Try(const char *Name) {
    if (!std::setlocale(LC_ALL, Name))
      return false;
    FActive = std::localeconv()->decimal_point[0] == ',';
    if (!FActive)
      std::setlocale(LC_ALL, FSaved.c_str());
    return FActive;
  }
  std::string FSaved;
  std::string FFolder;
  bool FActive = false;
};

// An upload as the fake controller must receive it: a 16-bit 8, the file name, then the data as
// Wire's File lays it out.
Bytes PutRequest(const std::string &Name, const std::string &Data) {
  return Wire().U16(8).Str(Name).File(Data);
}

class MapsFormTest : public AppFixture {
protected:
  // Work sits inside the fixture's Dir. mkdir must create it, so a folder left from an earlier
  // test fails the setup.
  void SetUp() override {
    AppFixture::SetUp();
    Work = Dir + "/work";
    ASSERT_EQ(::mkdir(Work.c_str(), 0700), 0);
  }
  // Previous is set only by StartHere, so the settings folder is left only when a test changed
  // folder. Work is removed after that.
  void TearDown() override {
    if (!Previous.empty())
      LeaveSettingsDir();
    std::filesystem::remove_all(Work);
    AppFixture::TearDown();
  }

  // Starts the program, works in a folder of the test's own as the user's
  // current folder and opens the window from the main window.
  void StartHere(bool Open = true) {
    Start();
    if (Open) {
      ASSERT_TRUE(test::Press(MainForm->CreateMapsButton));
    }
    // The folder being left is kept in Previous so TearDown can go back to it. The change comes
    // after Start, and the map files then land in Work, where Read looks.
    char Here[4096];
    ASSERT_NE(::getcwd(Here, sizeof Here), nullptr);
    Previous = Here;
    ASSERT_EQ(::chdir(Work.c_str()), 0);
  }

  // Binary mode writes Text byte for byte. The full path is returned for the chooser.
  std::string Write(const std::string &Name, const std::string &Text) {
    std::string Path = Work + "/" + Name;
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
  }
  // A missing file reads as an empty string, so Files joins only the maps that exist.
  std::string Read(const std::string &Name) {
    std::ifstream In(Work + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  bool Exists(const std::string &Name) {
    struct stat Info;
    return ::stat((Work + "/" + Name).c_str(), &Info) == 0;
  }

  // "Select tune..." with the file picked in the chooser.
  void Select(const std::string &Path) {
    // FileChoice answers the chooser with Path for as long as it lives. The chooser must be shown
    // exactly once and the file taken.
    test::FileChoice Choice(Path);
    ASSERT_TRUE(test::Press(MapsForm->Button1));
    ASSERT_EQ(Choice.Shown, 1);
    ASSERT_TRUE(Choice.Picked) << Path;
  }
  // Loads the tune through the chooser, then presses the processing button once.
  void Process(const std::string &Name, const std::string &Xml) {
    Select(Write(Name, Xml));
    ASSERT_TRUE(test::Press(MapsForm->Button2));
  }

  std::vector<std::string> Log() {
    std::vector<std::string> Lines;
    for (int I = 0; I < MapsForm->Memo1.Count(); ++I)
      Lines.push_back(MapsForm->Memo1.Line(I));
    return Lines;
  }
  bool Logged(const std::string &Line) {
    auto L = Log();
    return std::find(L.begin(), L.end(), Line) != L.end();
  }

  // The three map files in the fixed order fuel, spark, AFR, which is 3 * 548 bytes when all
  // exist.
  std::string Files() { return Read("fuelmap.bin") + Read("sparkmap.bin") + Read("afrmap.bin"); }
  // The form's in-memory records in the same order, for comparison with Files.
  std::string Records() {
    auto B = [](const TEngineMap &M) { return std::string(M.Bytes.begin(), M.Bytes.end()); };
    return B(MapsForm->FuelMap) + B(MapsForm->SparkMap) + B(MapsForm->AfrMap);
  }

  // Each file is compared with its expected record, then memory with disk, so a run cannot save
  // one thing and keep another.
  void ExpectMaps(const TuneCase &T) {
    EXPECT_EQ(Hex(Read("fuelmap.bin")), Hex(Expected(T.Fuel, T.Kind).Bytes));
    EXPECT_EQ(Hex(Read("sparkmap.bin")), Hex(Expected(T.Spark, T.Kind).Bytes));
    EXPECT_EQ(Hex(Read("afrmap.bin")), Hex(Expected(T.Afr, T.Kind).Bytes));
    EXPECT_EQ(Records(), Files());
  }

  std::string Work;
};

TEST_F(MapsFormTest, OpensFromTheMainWindowAndSendsOnlyWhileConnected) {
  // The window is opened by hand here so it can first be seen closed. The send button follows the
  // connection both ways, and a disconnect leaves the window open. Logout is answered with 0 so
  // the disconnect completes.
  StartHere(false);
  EXPECT_FALSE(MapsForm->Visible());
  ASSERT_TRUE(test::Press(MainForm->CreateMapsButton));
  EXPECT_TRUE(MapsForm->Visible());
  EXPECT_EQ(MapsForm->Caption(), "Map Table Creator");
  EXPECT_EQ(MapsForm->Label1->get_text(), "Filename:");
  EXPECT_FALSE(MapsForm->SendTuneButton->get_sensitive());
  ConnectToPeer();
  EXPECT_TRUE(MapsForm->SendTuneButton->get_sensitive());
  Peer.On(test::LogoutRequest(), Wire().U8(0));
  ASSERT_TRUE(test::Press(MainForm->DisconnectButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected; }));
  EXPECT_FALSE(MapsForm->SendTuneButton->get_sensitive());
  EXPECT_TRUE(MapsForm->Visible());
}

class EachFirmware : public MapsFormTest, public ::testing::WithParamInterface<TuneCase> {};

TEST_P(EachFirmware, ProcessTuneWritesTheThreeRecords) {
  // Selecting only loads and logs the file. The processing button writes the maps, and a second
  // press must repeat them exactly.
  const TuneCase &T = GetParam();
  StartHere();
  std::string Path = Write("car.msq", TuneOf(T));
  Select(Path);
  EXPECT_EQ(MapsForm->Label1->get_text(), "Filename: " + Path);
  EXPECT_EQ(Log(), std::vector<std::string>{"Tune " + Path + " Loaded"});
  ASSERT_TRUE(test::Press(MapsForm->Button2));
  EXPECT_TRUE(Messages.empty());
  ExpectMaps(T);

  auto L = Log();
  ASSERT_GE(L.size(), 3u);
  EXPECT_EQ(L[0], "Processing VE Table...");
  // The version is logged upper-cased, while the next line logs the table name as the tune writes
  // it.
  std::string FW = T.Firmware;
  for (char &C : FW)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  EXPECT_EQ(L[1], "The version name is [" + FW + "]");
  EXPECT_EQ(L[2], std::string("Found the table for VETABLE ") + T.Fuel.Table);
  EXPECT_EQ(L.back(), "Processing Complete.");
  for (const char *Line : {"Processing Spark Table...", "Processing AFR Table...", "Saving maps...",
                           "Saving map to fuelmap.bin", "Saving map to sparkmap.bin",
                           "Saving map to afrmap.bin"})
    EXPECT_TRUE(Logged(Line)) << Line;
  std::string LoadBins = T.Fuel.LoadBins;
  for (char &C : LoadBins)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  EXPECT_TRUE(Logged("Found the Load bins " + LoadBins));
  // The logged load scale is the fuel map's Divisor, for example 2 for speeduino_kpa.
  EXPECT_TRUE(Logged("converting table with load scale of " + std::to_string(T.Fuel.Divisor)));

  // A second run gives the same bytes: nothing accumulates from run to run.
  ASSERT_TRUE(test::Press(MapsForm->Button2));
  ExpectMaps(T);
}

// Each case takes its Name field as the test name.
INSTANTIATE_TEST_SUITE_P(Tunes, EachFirmware, ::testing::ValuesIn(Tunes),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(MapsFormTest, TheLogShowsEachTableWithItsBinsInTheOrderOfTheRun) {
  StartHere();
  // A 2 by 2 table with bins that have no units. The whole log is fixed line by line, including
  // blank lines and the bare headings of the absent spark and AFR tables.
  std::string Xml = Tune("Speeduino x", Page(" number=\"1\"", Constant("veTable", "%", {"1 2", "3 4"}) +
                                                              Constant("rpmBins", nullptr, RpmText) +
                                                              Constant("fuelLoadBins", nullptr, LoadText)));
  Process("small.msq", Xml);
  std::vector<std::string> Want = {"Processing VE Table...", "The version name is [SPEEDUINO X]",
                                   "Found the table for VETABLE veTable", "Found the RPM bins RPMBINS",
                                   "Found the Load bins FUELLOADBINS", "Table", "1 2", "3 4", "", "RPM List"};
  Want.insert(Want.end(), RpmText.begin(), RpmText.end());
  Want.push_back("Load List");
  Want.insert(Want.end(), LoadText.begin(), LoadText.end());
  // With no spark or AFR tables, their sections hold headings only. Every text must match as
  // written, capitals included.
  for (const char *L :
       {"converting table with load scale of 1", "", "", "Processing Spark Table...",
        "converting table with load scale of 1", "Table", "RPM List", "Load list", "", "",
        "Processing AFR Table...", "Table", "RPM List", "Load List",
        "converting table with load scale of 1", "Saving maps...", "Saving map to fuelmap.bin",
        "Saving map to sparkmap.bin", "Saving map to afrmap.bin", "Processing Complete."})
    Want.push_back(L);
  EXPECT_EQ(Log(), Want);
}

TEST_F(MapsFormTest, NumbersReadTheSameInALocaleWithADecimalComma) {
  // Every number is parsed while the C library writes decimals with a comma. Both tunes must still
  // store what Expected builds.
  CommaLocale German;
  if (!German.Active())
    GTEST_SKIP() << "no locale with a decimal comma exists on this machine, and none could be "
                    "generated with localedef";
  StartHere();
  // Both runs use decimal texts such as 45.25 and 14.68, which must be read whole, not cut at the
  // point.
  Process("car.msq", TuneOf(Tunes[2]));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  ExpectMaps(Tunes[2]);
  Process("car2.msq", TuneOf(Tunes[0]));
  ExpectMaps(Tunes[0]);
}

TEST_F(MapsFormTest, MissingTablesAndBinsLeaveTheirPartsZeroAndTheirHeadingsEmpty) {
  StartHere();
  // Rpm bins before the table are not its bins; the spark and AFR maps are
  // missing. A table of 17 rows of 17 numbers stores 16 of each; rows that
  // are not there stay zero.
  std::vector<std::string> Rows;
  // Cell (r, c) reads r * 100 + c, so the last stored cell, (15, 15), is 1515. The 17th row and
  // column are dropped.
  for (int R = 0; R < 17; ++R) {
    std::string L;
    for (int C = 0; C < 17; ++C)
      L += (C ? " " : "") + std::to_string(R * 100 + C);
    Rows.push_back(L);
  }
  // Only three AFR rows, so rows 3 to 15 of its record stay zero.
  std::vector<std::string> Short(Rows.begin(), Rows.begin() + 3);
  std::string Xml = Tune(
      "SPEEDUINO", Page(" number=\"1\"", Constant("rpmBins", nullptr, RpmText) +
                                             Constant("veTable", "%", Rows) +
                                             Constant("fuelLoadBins", "kPa", LoadText)) +
                       Page(" number=\"2\"", Constant("afrTable", "AFR", Short)));
  Process("partial.msq", Xml);
  EXPECT_TRUE(Messages.empty());

  Record Fuel, Spark, Afr;
  // Load bins in kPa give divisor 2 and halved loads. The RPM bytes stay zero because the bins
  // placed before the table are not taken.
  Fuel.Header(0, 2);
  for (int R = 0; R < 16; ++R)
    for (int C = 0; C < 16; ++C)
      Fuel.Cell(R, C, static_cast<int16_t>(R * 100 + C));
  for (int I = 0; I < 16; ++I)
    Fuel.Load(I, LoadHalved[I]);
  // With no spark table, divisor is 1 and every cell is the offset 40 alone.
  Spark.Header(0, 1);
  for (int R = 0; R < 16; ++R)
    for (int C = 0; C < 16; ++C)
      Spark.Cell(R, C, 40); // the spark offset on cells no tune line reaches
  // AFR cells are times 10, so row 2, column 15 reads 215 and is stored as 2150. With no bins, its
  // RPM and load bytes stay zero.
  Afr.Header(0, 1);
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 16; ++C)
      Afr.Cell(R, C, static_cast<int16_t>((R * 100 + C) * 10));
  EXPECT_EQ(Hex(Read("fuelmap.bin")), Hex(Fuel.Bytes));
  EXPECT_EQ(Hex(Read("sparkmap.bin")), Hex(Spark.Bytes));
  EXPECT_EQ(Hex(Read("afrmap.bin")), Hex(Afr.Bytes));

  auto L = Log();
  // Nothing is listed under RPM List when the bins were not found.
  auto At = std::find(L.begin(), L.end(), "RPM List");
  ASSERT_NE(At, L.end());
  EXPECT_EQ(*(At + 1), "Load List");
  EXPECT_FALSE(Logged("Found the RPM bins RPMBINS"));
}

TEST_F(MapsFormTest, ARunStartsFromCleanRecordsWhateverRanBefore) {
  StartHere();
  // A rusEFI tune with one fuel row of three numbers and nothing else. The three files it gives on
  // its own are the baseline.
  std::string Partial =
      Tune("rusEFI", Page(" number=\"1\"", Constant("veTable", "%", {"1 2 3"})));
  Process("partial.msq", Partial);
  std::string Alone = Files();
  ASSERT_EQ(Alone.size(), 3 * 548u);

  Process("full.msq", TuneOf(Tunes[2]));
  ExpectMaps(Tunes[2]);
  // Run again after the full tune, it must give the same bytes on disk and in memory.
  Process("partial.msq", Partial);
  EXPECT_EQ(Hex(Files()), Hex(Alone));
  EXPECT_EQ(Records(), Alone);
}

TEST_F(MapsFormTest, AFileThatCannotBeReplacedLeavesAllThreeAndTheRecordsAsTheyWere) {
  StartHere();
  Process("one.msq", TuneOf(Tunes[0]));
  std::string Fuel = Read("fuelmap.bin");
  std::string Records0 = Records();
  struct stat FuelBefore;
  // The fuel file's inode is kept to show the failed run leaves that very file in place.
  ASSERT_EQ(::stat((Work + "/fuelmap.bin").c_str(), &FuelBefore), 0);
  // sparkmap.bin is new to this run; afrmap.bin, renamed last, is a folder.
  ASSERT_EQ(::unlink((Work + "/sparkmap.bin").c_str()), 0);
  ASSERT_EQ(::unlink((Work + "/afrmap.bin").c_str()), 0);
  ASSERT_EQ(::mkdir((Work + "/afrmap.bin").c_str(), 0700), 0);
  // A file inside keeps the folder from being empty and is checked to survive.
  Write("afrmap.bin/keep", "kept");

  Messages.clear();
  Process("two.msq", TuneOf(Tunes[2]));
  // The box appears once, naming the file and the system's error text for a folder.
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to replace afrmap.bin: Is a directory"});
  EXPECT_TRUE(Read("fuelmap.bin") == Fuel);
  struct stat FuelAfter;
  ASSERT_EQ(::stat((Work + "/fuelmap.bin").c_str(), &FuelAfter), 0);
  EXPECT_EQ(FuelAfter.st_ino, FuelBefore.st_ino);
  // sparkmap.bin did not exist before the run, so nothing is left under its name.
  EXPECT_FALSE(Exists("sparkmap.bin"));
  EXPECT_EQ(Read("afrmap.bin/keep"), "kept");
  EXPECT_TRUE(Records() == Records0);
  EXPECT_FALSE(Logged("Processing Complete."));
  // No name in Work may start with a point, so no temporary file remains.
  for (const auto &Entry : std::filesystem::directory_iterator(Work))
    EXPECT_EQ(Entry.path().filename().string().rfind('.', 0), std::string::npos)
        << "left behind: " << Entry.path();

  // With the folder gone the same run replaces all three.
  std::filesystem::remove_all(Work + "/afrmap.bin");
  // Button2 processes the already loaded second tune again.
  ASSERT_TRUE(test::Press(MapsForm->Button2));
  ExpectMaps(Tunes[2]);
  EXPECT_TRUE(Logged("Processing Complete."));
}

// The map files whose old contents the put-back of a failed run cannot
// rename back, as on a disk that fails or turns read-only under the run.
std::vector<std::string> StuckPutBacks;

// Installed as the put-back rename of a failed run. To is compared whole with the listed names,
// and a match fails with EROFS without touching any file.
int PutBackUnlessStuck(const char *From, const char *To) {
  for (const std::string &Name : StuckPutBacks)
    if (Name == To) {
      errno = EROFS;
      return -1;
    }
  return ::rename(From, To);
}

struct StuckCase {
  const char *Name;
  std::vector<std::string> Stuck;
};

// Fuel, spark or both cannot be put back. AFR fails first in every case because it is a folder.
const StuckCase StuckCases[] = {
    {"first_file", {"fuelmap.bin"}},
    {"second_file", {"sparkmap.bin"}},
    {"both_files", {"fuelmap.bin", "sparkmap.bin"}},
};

class StuckPutBack : public MapsFormTest, public ::testing::WithParamInterface<StuckCase> {
protected:
  // The hook and the stuck list are reset so later tests get the plain rename; the afrmap.bin
  // folder goes too.
  void TearDown() override {
    kvx::SetPutBackRenameForTests(nullptr);
    StuckPutBacks.clear();
    std::filesystem::remove_all(Work + "/afrmap.bin");
    MapsFormTest::TearDown();
  }
};

TEST_P(StuckPutBack, TheBoxNamesWhereTheOldFilesAreAndLeavesThemThere) {
  StartHere();
  Process("one.msq", TuneOf(Tunes[0]));
  // The first run's fuel and spark contents, to compare with what is put back or kept aside.
  const std::string Old[] = {Read("fuelmap.bin"), Read("sparkmap.bin")};
  // afrmap.bin, renamed last, is a folder: the run puts the first two back.
  ASSERT_EQ(::unlink((Work + "/afrmap.bin").c_str()), 0);
  ASSERT_EQ(::mkdir((Work + "/afrmap.bin").c_str(), 0700), 0);
  // The hook is set only after the first run, so that run saves normally.
  StuckPutBacks = GetParam().Stuck;
  kvx::SetPutBackRenameForTests(PutBackUnlessStuck);

  Messages.clear();
  Process("two.msq", TuneOf(Tunes[2]));
  EXPECT_FALSE(Logged("Processing Complete."));
  const std::string Names[] = {"fuelmap.bin", "sparkmap.bin"};
  const std::string New[] = {Expected(Tunes[2].Fuel, Tunes[2].Kind).Bytes,
                             Expected(Tunes[2].Spark, Tunes[2].Kind).Bytes};
  // The box starts with the failure and its period, then adds one sentence per stuck file, fuel
  // before spark.
  std::string Box = "Unable to replace afrmap.bin: Is a directory.";
  std::set<std::string> Kept;
  for (int I = 0; I < 2; ++I) {
    bool Stuck = std::count(StuckPutBacks.begin(), StuckPutBacks.end(), Names[I]) > 0;
    // A stuck file keeps the run's contents; its old ones are under the
    // one other name that starts with its own.
    EXPECT_EQ(Hex(Read(Names[I])), Hex(Stuck ? New[I] : Old[I])) << Names[I];
    std::vector<std::string> Others;
    for (const auto &Entry : std::filesystem::directory_iterator(Work)) {
      std::string Name = Entry.path().filename().string();
      // A kept-aside copy is named with a point, the map's name, then another point.
      if (Name.rfind("." + Names[I] + ".", 0) == 0)
        Others.push_back(Name);
    }
    ASSERT_EQ(Others.size(), Stuck ? 1u : 0u) << Names[I];
    if (Stuck) {
      EXPECT_EQ(Hex(Read(Others[0])), Hex(Old[I]));
      Box += " The old contents of " + Names[I] + " could not be put back; they are in " +
             Others[0] + ".";
      Kept.insert(Others[0]);
    }
  }
  EXPECT_EQ(Messages, std::vector<std::string>{Box});
  for (const auto &Entry : std::filesystem::directory_iterator(Work)) {
    std::string Name = Entry.path().filename().string();
    // Only the kept-aside copies may start with a point; anything else is a leftover.
    EXPECT_TRUE(Name[0] != '.' || Kept.count(Name)) << "left behind: " << Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StuckPutBack, ::testing::ValuesIn(StuckCases),
                         [](const auto &I) { return std::string(I.param.Name); });

struct BrokenTune {
  const char *Name;
  std::string Xml;
  const char *Error;
};

// Returns a copy of Lines with the line at At replaced.
std::vector<std::string> WithLine(std::vector<std::string> Lines, std::size_t At, const std::string &L) {
  Lines[At] = L;
  return Lines;
}

const TuneCase &Speeduino = Tunes[0];

// Each line is followed by a break, with nothing before the first. Unlike Constant, no number sits
// on the tag's line, and the closing tag is not indented.
std::string EachOnALine(const std::vector<std::string> &Lines) {
  std::string S;
  for (const std::string &L : Lines)
    S += L + "\n";
  return S;
}

std::string FuelPage(const std::string &Table, const std::string &Rpm, const std::string &Load) {
  return Tune("Speeduino", Page(" number=\"1\"", Table + Rpm + Load));
}

// Each tune breaks one fuel or spark part in a distinct way. The faults are a comma decimal, an
// empty field between two blanks, a word, numbers starting on the next line so the first field is
// empty, 15 bins, bins ending at the tag without a break, and 1e999, too large for a double.
const BrokenTune BrokenTunes[] = {
    {"decimal_comma",
     FuelPage(Constant("veTable", "%", WithLine(TableLines(Speeduino.Fuel), 3, "12,5 13")),
              Constant("rpmBins", nullptr, RpmText), Constant("fuelLoadBins", nullptr, LoadText)),
     "\"12,5\" is an invalid float"},
    {"two_blanks",
     FuelPage(Constant("veTable", "%", WithLine(TableLines(Speeduino.Fuel), 0, "1  2")),
              Constant("rpmBins", nullptr, RpmText), Constant("fuelLoadBins", nullptr, LoadText)),
     "\"\" is an invalid float"},
    {"bin_not_a_number",
     FuelPage(Constant("veTable", "%", TableLines(Speeduino.Fuel)),
              Constant("rpmBins", nullptr, WithLine(RpmText, 5, "fast")),
              Constant("fuelLoadBins", nullptr, LoadText)),
     "\"fast\" is an invalid float"},
    {"bins_start_on_a_new_line",
     FuelPage(Constant("veTable", "%", TableLines(Speeduino.Fuel)),
              "<constant name=\"rpmBins\">\n" + EachOnALine(RpmText) + "</constant>\n",
              Constant("fuelLoadBins", nullptr, LoadText)),
     "\"\" is an invalid float"},
    {"too_few_bins",
     FuelPage(Constant("veTable", "%", TableLines(Speeduino.Fuel)),
              Constant("rpmBins", nullptr, std::vector<std::string>(RpmText.begin(), RpmText.begin() + 15)),
              Constant("fuelLoadBins", nullptr, LoadText)),
     "The bins RPMBINS have 16 lines where 16 bins and a closing line break were expected"},
    {"bins_without_closing_break",
     FuelPage(Constant("veTable", "%", TableLines(Speeduino.Fuel)),
              Constant("rpmBins", nullptr, RpmText),
              "<constant name=\"fuelLoadBins\">95\n97\n300\n20\n30\n40\n50\n60\n70\n80\n90\n100\n110\n"
              "120\n130\n140</constant>\n"),
     "The bins FUELLOADBINS have 16 lines where 16 bins and a closing line break were expected"},
    {"number_out_of_range",
     Tune("Speeduino", Page(" number=\"1\"", Constants(Speeduino.Fuel) +
                                                 Constant("advTable1", "deg", TableLines(Speeduino.Spark)) +
                                                 Constant("rpmBins2", nullptr, WithLine(RpmText, 15, "1e999")))),
     "\"1e999\" is out of range"},
};

class BrokenTuneTest : public MapsFormTest, public ::testing::WithParamInterface<BrokenTune> {};

// A good run comes first so that files and records exist to keep. The broken run must report once,
// log why, save nothing and leave no .tmp file.
TEST_P(BrokenTuneTest, StopsWithAMessageAndChangesNothing) {
  const BrokenTune &B = GetParam();
  StartHere();
  Process("good.msq", TuneOf(Speeduino));
  ASSERT_TRUE(Messages.empty());
  std::string Before = Files();

  Process("broken.msq", B.Xml);
  EXPECT_EQ(Messages, std::vector<std::string>{B.Error});
  // The last log line repeats the box text inside a fixed frame.
  EXPECT_EQ(Log().back(), std::string("Processing stopped: ") + B.Error + ". No map was saved.");
  EXPECT_FALSE(Logged("Saving maps..."));
  EXPECT_EQ(Hex(Files()), Hex(Before));
  EXPECT_EQ(Records(), Before);
  for (const auto &Entry : std::filesystem::directory_iterator(Work))
    EXPECT_NE(Entry.path().extension(), ".tmp") << "temporary left: " << Entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenTuneTest, ::testing::ValuesIn(BrokenTunes),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(MapsFormTest, UnknownFirmwareStopsBeforeAnyMapChanges) {
  StartHere();
  Process("good.msq", TuneOf(Speeduino));
  std::string Before = Files();
  // Each tune has a version the form cannot place, or none at all: MS3 text, no version element,
  // or a version element without firmwareInfo.
  struct {
    std::string Xml, Line;
  } Cases[] = {
      {Tune("MS3 Format 0262.09", Constants(Tunes[2].Fuel)),
       "Unable to work out what device this tune is for! The version is [MS3 FORMAT 0262.09]"},
      {"<msq><page number=\"1\"/></msq>",
       "Unable to work out what device this tune is for! The version is []"},
      {"<msq><versionInfo fileFormat=\"5\"/></msq>",
       "Unable to work out what device this tune is for! The version is []"},
  };
  for (auto &C : Cases) {
    Process("other.msq", C.Xml);
    EXPECT_EQ(Log().back(), C.Line);
    EXPECT_EQ(Files(), Before);
    EXPECT_EQ(Records(), Before);
  }
  // The version element is found in any case of its name.
  Process("case.msq", Tune("rusefi 2023", "", "VersionInfo"));
  EXPECT_EQ(Log()[1], "The version name is [RUSEFI 2023]");
  EXPECT_EQ(Read("fuelmap.bin")[1], 1);
}

TEST_F(MapsFormTest, UnreadableTuneShowsTheMessageAndLeavesNoDocument) {
  StartHere();
  Process("good.msq", TuneOf(Speeduino));
  std::string Before = Files();
  // An empty file, plain text, an unclosed element, and mismatched tags.
  const char *Unreadable[] = {"", "not xml at all", "<msq><page number=\"1\">",
                              "<msq><versionInfo firmwareInfo=\"Speeduino\"></msq>"};
  for (const char *Xml : Unreadable) {
    Messages.clear();
    std::string Path = Write("bad.msq", Xml);
    Select(Path);
    EXPECT_EQ(Messages, std::vector<std::string>{"Unable to read the tune file. Make sure the file "
                                                 "you are loading is a proper TunerStudio tune file."})
        << Xml;
    // A failed load leaves no document but keeps the file name and label. The log holds only the
    // not-loaded line.
    EXPECT_EQ(MapsForm->TuneDocument, nullptr);
    EXPECT_EQ(MapsForm->TuneFileName, Path);
    EXPECT_EQ(MapsForm->Label1->get_text(), "Filename: " + Path);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].rfind("Tune " + Path + " not loaded: ", 0), 0u) << Log()[0];
    ASSERT_TRUE(test::Press(MapsForm->Button2)); // nothing to process
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Files(), Before);
  }
}

TEST_F(MapsFormTest, EntitiesAndDoctypesAreNotExpanded) {
  StartHere();
  std::string Secret = Write("secret.txt", "SPEEDUINO");
  // One entity reads a file holding SPEEDUINO, and the other is the text Speeduino. Either one
  // expanded would name a Speeduino firmware.
  std::string Xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE msq [<!ENTITY fw SYSTEM \"file://" + Secret +
                    "\"><!ENTITY e \"Speeduino\">]>\n<msq><versionInfo firmwareInfo=\"&fw;&e;\"/></msq>";
  Process("entity.msq", Xml);
  // The references stay as written and are upper-cased with the rest, so the firmware is unknown
  // and no fuel map is written.
  EXPECT_EQ(Log()[1], "The version name is [&FW;&E;]");
  EXPECT_FALSE(Exists("fuelmap.bin"));
}

TEST_F(MapsFormTest, CancelledChooserChangesNothing) {
  StartHere();
  Process("good.msq", TuneOf(Speeduino));
  auto Before = Log();
  // A FileChoice with no path cancels the chooser.
  test::FileChoice Cancel;
  ASSERT_TRUE(test::Press(MapsForm->Button1));
  EXPECT_EQ(Cancel.Shown, 1);
  EXPECT_EQ(Log(), Before);
  // The tune loaded before stays loaded.
  EXPECT_NE(MapsForm->TuneDocument, nullptr);
}

TEST_F(MapsFormTest, SendTuneUploadsTheRecordsAsTheyWereWhenPressed) {
  StartHere();
  ConnectToPeer();
  // Tune 0 is processed and saved before sending; tune 2 is then only selected.
  Process("one.msq", TuneOf(Tunes[0]));
  std::string Sent = Files();
  Select(Write("two.msq", TuneOf(Tunes[2])));
  // The peer answers 0 to each put carrying tune 0's bytes. Those are the three 548-byte slices of
  // Sent, in fuel, spark, AFR order.
  Peer.On(PutRequest("fuelmap.bin", Sent.substr(0, 548)), Wire().U8(0))
      .On(PutRequest("sparkmap.bin", Sent.substr(548, 548)), Wire().U8(0))
      .On(PutRequest("afrmap.bin", Sent.substr(1096)), Wire().U8(0));
  ASSERT_TRUE(test::Press(MapsForm->SendTuneButton));
  ASSERT_TRUE(test::Press(MapsForm->Button2)); // another run before the uploads went out
  ASSERT_TRUE(PumpUntil([&] { return Logged("Successfully sent tune afrmap.bin to device."); }));
  EXPECT_TRUE(Logged("Successfully sent tune fuelmap.bin to device."));
  EXPECT_TRUE(Logged("Successfully sent tune sparkmap.bin to device."));
  EXPECT_TRUE(Peer.WaitDone());
  // After the version request from connecting, the three puts arrive in order with tune 0's
  // records, even though the form's records changed before they went out.
  EXPECT_EQ(Peer.Received(), test::VersionRequest() + PutRequest("fuelmap.bin", Sent.substr(0, 548)) +
                                 PutRequest("sparkmap.bin", Sent.substr(548, 548)) +
                                 PutRequest("afrmap.bin", Sent.substr(1096)));
  EXPECT_TRUE(Messages.empty());
  ExpectMaps(Tunes[2]);
}

TEST_F(MapsFormTest, AnUploadTheControllerRefusesIsNotReportedAsSent) {
  StartHere();
  ConnectToPeer();
  // Before any run the records are zeros.
  std::string Zeros(548, '\0');
  // A reply of 1 to the spark put counts as refused; a reply of 0 counts as accepted.
  Peer.On(PutRequest("fuelmap.bin", Zeros), Wire().U8(0))
      .On(PutRequest("sparkmap.bin", Zeros), Wire().U8(1))
      .On(PutRequest("afrmap.bin", Zeros), Wire().U8(0));
  ASSERT_TRUE(test::Press(MapsForm->SendTuneButton));
  ASSERT_TRUE(PumpUntil([&] { return Logged("Successfully sent tune afrmap.bin to device."); }));
  EXPECT_TRUE(Logged("Successfully sent tune fuelmap.bin to device."));
  EXPECT_FALSE(Logged("Successfully sent tune sparkmap.bin to device."));
  EXPECT_EQ(Messages, std::vector<std::string>{"Failed to send sparkmap.bin"});
  // A refused upload keeps the connection open.
  EXPECT_TRUE(MainForm->Connected);
}

TEST_F(MapsFormTest, AFailedUploadDisconnects) {
  StartHere();
  ConnectToPeer();
  // The peer drops the connection on the first put.
  Peer.Expect(PutRequest("fuelmap.bin", std::string(548, '\0'))).Drop();
  ASSERT_TRUE(test::Press(MapsForm->SendTuneButton));
  ASSERT_TRUE(PumpUntil([] { return !MainForm->Connected && !DeviceSocket; }));
  DrainCommands();
  // The uploads queued behind the lost one say nothing of their own.
  EXPECT_EQ(Messages, std::vector<std::string>{"Failed to send fuelmap.bin"});
  // With no connection the send button is off, and no upload is logged as successful.
  EXPECT_FALSE(MapsForm->SendTuneButton->get_sensitive());
  for (const std::string &L : Log())
    EXPECT_EQ(L.find("Successfully"), std::string::npos) << L;
}

} // namespace
