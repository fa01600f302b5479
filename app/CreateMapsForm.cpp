/*
 * Turns an XML tune file into three fixed 548-byte engine map records (fuel, spark and air-fuel
 * ratio), saves them together as files and uploads them to the controller. Button1Click parses the
 * chosen file into TuneDocument. Button2Click needs that document and has BuildMaps fill fresh
 * records: it reads the firmware kind with GetFirmwareInfo, then locates each table with FindTable
 * and converts it with ConvertTable. FuelMap, SparkMap and AfrMap are replaced only after all
 * three files were committed. SendTuneButtonClick queues one put-file command per record, and
 * MapSentDone handles each completion in turn.
 */
#include "CreateMapsForm.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>

#include "app/commandqueue.h"
#include "app/main.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"
#include "protocol/filecommands.h"

TMapsForm *MapsForm = nullptr;

namespace {

// Both values index the name tables below and are written into byte 1 of every record by
// SetFirmware, so the order of entries in FuelNames, SparkNames and AfrNames must match them.
const uint8_t Speeduino = 0;
const uint8_t RusEfi = 1;

// Names of one map's table and bins in the tune of one firmware.
struct TMapNames {
  const char *Table;
  const char *Units;
  const char *RpmBins;
  const char *LoadBins;
};

// Units must be written in upper case here: FindTable upper-cases the file's units but compares
// them against these as given, while the names may be in any case.
const TMapNames FuelNames[] = {{"VETABLE", "%", "RPMBINS", "fuelLoadBins"},
                               {"VETABLE", "%", "veRpmBins", "veLoadBins"}};
const TMapNames SparkNames[] = {{"advTable1", "DEG", "RPMBINS2", "mapbins1"},
                                {"ignitionTable", "DEG", "ignitionRpmBins", "ignitionLoadBins"}};
const TMapNames AfrNames[] = {{"afrtable", "AFR", "rpmBinsAFR", "loadBinsAFR"},
                              {"lambdaTable", "AFR", "lambdaRpmBins", "lambdaLoadBins"}};

// Tune files spell names in any case; only ASCII letters are folded.
std::string Upper(std::string S) {
  for (char &C : S)
    if (C >= 'a' && C <= 'z')
      C = static_cast<char>(C - 'a' + 'A');
  return S;
}

// Name must already be upper case, since only the node's name is folded.
bool NameIs(const pugi::xml_node &Node, const char *Name) { return Upper(Node.name()) == Name; }

// Blanks and control characters around a line are not part of it.
std::string Trim(const std::string &S) {
  std::size_t B = 0, E = S.size();
  // Tabs, carriage returns and other bytes up to the blank are trimmed; the cast keeps bytes of
  // 0x80 and above, as in UTF-8 text, from being taken for control characters.
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
    --E;
  return S.substr(B, E - B);
}

// Every piece between line feeds, empty ones included, trimmed.
std::vector<std::string> SplitLines(const std::string &Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Text.find('\n', Start);
    // For the last piece End is npos, so End - Start wraps to a huge count and substr takes the
    // rest of the text; "a\nb\n" gives "a", "b" and a final "".
    Lines.push_back(Trim(Text.substr(Start, End - Start)));
    if (End == std::string::npos)
      return Lines;
    Start = End + 1;
  }
}

// All the text inside a constant, as one string.
std::string TextOf(const pugi::xml_node &Node) {
  std::string Text;
  // Text and CDATA children are joined in order and nested elements are searched recursively,
  // while comments and processing instructions add nothing.
  for (pugi::xml_node N = Node.first_child(); N; N = N.next_sibling()) {
    if (N.type() == pugi::node_pcdata || N.type() == pugi::node_cdata)
      Text += N.value();
    else if (N.type() == pugi::node_element)
      Text += TextOf(N);
  }
  return Text;
}

// The line at index 16 of a bins list is the one after the sixteenth bin.
void DropLine16(std::vector<std::string> &Lines, const std::string &Name) {
  // Fewer than 17 lines throws, and Button2Click catches it as a std::exception, so no map of the
  // run is saved; lines after index 16 are kept and still parsed by ConvertTable.
  if (Lines.size() <= 16)
    throw std::out_of_range("The bins " + Name + " have " + std::to_string(Lines.size()) +
                            " lines where 16 bins and a closing line break were expected");
  Lines.erase(Lines.begin() + 16);
}

// A number with a full stop as decimal separator, whatever the user's locale.
long double StrToFloat(const std::string &Text) {
  const char *Begin = Text.data();
  const char *End = Begin + Text.size();
  // from_chars takes no leading plus sign, so one is skipped here.
  if (Begin != End && *Begin == '+')
    ++Begin;
  long double Value = 0;
  auto [Stop, Error] = std::from_chars(Begin, End, Value);
  // Empty text, trailing characters ("12,5" stops at the comma), overflow and the inf and nan
  // spellings that from_chars accepts are all rejected.
  if (Begin == End || Error != std::errc() || Stop != End || !std::isfinite(Value))
    throw kvx::EConvertError("\"" + Text + "\" is an invalid float");
  return Value;
}

// To the nearest integer, a half to the even neighbour, in extended precision.
int64_t Round(long double Value, const std::string &Text) {
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  long double R = std::nearbyintl(Value);
  // The bounds lie inside the int64_t range, so the cast below is defined; a NaN fails both
  // comparisons and is rejected as well.
  if (!(R > -9.2e18L && R < 9.2e18L))
    throw kvx::EConvertError("\"" + Text + "\" is out of range");
  return static_cast<int64_t>(R);
}

// The numbers of a table line, taken apart at single blanks.
std::vector<std::string> Items(const std::string &Line) {
  std::vector<std::string> Parts;
  // A blank line yields no numbers, so it leaves its row unchanged.
  if (Line.empty())
    return Parts;
  std::size_t Start = 0;
  for (;;) {
    std::size_t Blank = Line.find(' ', Start);
    // Two blanks in a row give an empty item, which StrToFloat rejects: "1 2  3" throws on the
    // third item.
    Parts.push_back(Line.substr(Start, Blank - Start));
    if (Blank == std::string::npos)
      return Parts;
    Start = Blank + 1;
  }
}

std::string TunerStudioFolder() {
  std::string Folder = Glib::get_home_dir() + "/TunerStudioProjects";
  struct stat Info;
  // An empty result when the folder is missing or is not a directory.
  return ::stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) ? Folder : "";
}

} // namespace

int16_t TEngineMap::Value(int Row, int Col) const {
  // Cells are stored row by row, two bytes each, after TableOffset: row 1, column 2 is at 4 + 2 *
  // 18 = 40, and the last cell, at 514, ends just before RpmBinsOffset. Row and Col are not
  // checked and must stay within 0 to 15.
  std::size_t At = TableOffset + 2 * (16 * Row + Col);
  // Low byte first; the cast gives the sign back, so bytes 0xFF 0xFF read as -1.
  return static_cast<int16_t>(Bytes[At] | Bytes[At + 1] << 8);
}

void TEngineMap::SetValue(int Row, int Col, int16_t V) {
  std::size_t At = TableOffset + 2 * (16 * Row + Col);
  // The value's two's complement bit pattern is stored low byte first, which Value reads back
  // unchanged.
  Bytes[At] = static_cast<uint8_t>(static_cast<uint16_t>(V) & 0xFF);
  Bytes[At + 1] = static_cast<uint8_t>(static_cast<uint16_t>(V) >> 8);
}

TMapsForm::TMapsForm() : kvx::TForm("MapsForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Button1 = Find<Gtk::Button>("Button1");
  Button2 = Find<Gtk::Button>("Button2");
  SendTuneButton = Find<Gtk::Button>("SendTuneButton");
  Label1 = Find<Gtk::Label>("Label1");
  OpenDialog1.DefaultExt = ".msq";
  OpenDialog1.InitialDir = TunerStudioFolder();
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TMapsForm::Button1Click));
  Button2->signal_clicked().connect(sigc::mem_fun(*this, &TMapsForm::Button2Click));
  SendTuneButton->signal_clicked().connect(sigc::mem_fun(*this, &TMapsForm::SendTuneButtonClick));
}

TMapsForm::~TMapsForm() = default;

void TMapsForm::FormCreate() {
  // With no document, Button2Click does nothing until a tune is loaded again; the records of the
  // last run stay available for sending.
  TuneDocument.reset();
  TuneFileName.clear();
}

void TMapsForm::Button1Click() {
  // Cancelling keeps the tune already loaded.
  if (!OpenDialog1.Execute(&Window()))
    return;
  Memo1.Clear();
  TuneFileName = OpenDialog1.FileName;
  Label1->set_text("Filename: " + TuneFileName);
  // The old document is dropped before parsing, so a failed load leaves TuneFileName set but no
  // document, and Button2Click checks for both.
  TuneDocument.reset();
  // pugixml reads no DTD, expands no entities of the file's own and fetches nothing.
  auto Document = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result Parsed = Document->load_file(TuneFileName.c_str());
  if (!Parsed) {
    // The byte offset only means something for a parse error, not when the file could not be
    // opened or read.
    std::string Where = Parsed.status == pugi::status_file_not_found ||
                                Parsed.status == pugi::status_io_error
                            ? ""
                            : " at byte " + std::to_string(Parsed.offset);
    Memo1.Add("Tune " + TuneFileName + " not loaded: " + Parsed.description() + Where);
    kvx::ShowMessage("Unable to read the tune file. Make sure the file you are loading is a proper "
                     "TunerStudio tune file.");
    return;
  }
  TuneDocument = std::move(Document);
  Memo1.Add("Tune " + TuneFileName + " Loaded");
}

std::string TMapsForm::GetFirmwareInfo() {
  // Only direct element children of the root are searched, and the first VERSIONINFO wins; a
  // missing attribute gives an empty string.
  for (pugi::xml_node Child : TuneDocument->document_element().children())
    if (Child.type() == pugi::node_element && NameIs(Child, "VERSIONINFO"))
      return Child.attribute("firmwareInfo").value();
  return "";
}

void TMapsForm::Button2Click() {
  if (TuneFileName.empty() || !TuneDocument)
    return;
  Memo1.Clear();
  // Each run starts from clean records and changes the window's records and
  // the files only once the whole tune was read.
  TEngineMap Fuel, Spark, Afr;
  try {
    // False means an unknown firmware, already reported; nothing has been staged at that point.
    if (!BuildMaps(Fuel, Spark, Afr))
      return;
  } catch (const std::exception &E) {
    Memo1.Add(std::string("Processing stopped: ") + E.what() + ". No map was saved.");
    kvx::ShowError(E.what());
    return;
  }
  Memo1.Add("Saving maps...");
  try {
    kvx::TFileReplacement Files;
    SaveMap(Fuel, "fuelmap.bin", Files);
    SaveMap(Spark, "sparkmap.bin", Files);
    SaveMap(Afr, "afrmap.bin", Files);
    Files.Commit();
  } catch (const kvx::EInOutError &E) {
    Memo1.Add(std::string("Saving stopped: ") + E.what());
    kvx::ShowError(E.what());
    return;
  }
  // The records change only after the commit, so Send Tune uploads exactly what the files hold.
  FuelMap = Fuel;
  SparkMap = Spark;
  AfrMap = Afr;
  Memo1.Add("Processing Complete.");
}

bool TMapsForm::BuildMaps(TEngineMap &Fuel, TEngineMap &Spark, TEngineMap &Afr) {
  Memo1.Add("Processing VE Table...");
  std::string FW = Upper(GetFirmwareInfo());
  Memo1.Add("The version name is [" + FW + "]");
  uint8_t Kind;
  // A prefix test on the upper-cased text: firmware text starting "rusEFI" selects RusEfi whatever
  // its case.
  if (FW.rfind("RUSEFI", 0) == 0)
    Kind = RusEfi;
  else if (FW.rfind("SPEEDUINO", 0) == 0)
    Kind = Speeduino;
  else {
    Memo1.Add("Unable to work out what device this tune is for! The version is [" + FW + "]");
    return false;
  }
  // The fuel and spark values of RusEfi tunes are multiplied by 10 before rounding; the AFR table
  // is always multiplied by 10.
  bool Times10 = Kind == RusEfi;
  std::vector<std::string> Table, Rpm, Load;
  int LoadScale;

  const TMapNames &F = FuelNames[Kind];
  // A table that is not found leaves all three line lists empty, so ConvertTable stores nothing
  // and the record keeps its zeros without an error.
  FindTable(F.Table, F.Units, F.RpmBins, F.LoadBins, Table, Rpm, Load, LoadScale);
  // For Speeduino, byte 2 holds the load divisor: 2 when the load bins are in kPa, so a 100 kPa
  // bin is stored as 50.
  Fuel.SetDivisor(Kind == RusEfi ? 1 : static_cast<uint8_t>(LoadScale));
  AddLines("Table", Table);
  AddLines("RPM List", Rpm);
  AddLines("Load List", Load);
  ConvertTable(Table, Rpm, Load, Fuel, Times10, Fuel.Divisor());

  Memo1.Add("");
  Memo1.Add("");
  Memo1.Add("Processing Spark Table...");
  Spark.SetDivisor(1);
  const TMapNames &S = SparkNames[Kind];
  FindTable(S.Table, S.Units, S.RpmBins, S.LoadBins, Table, Rpm, Load, LoadScale);
  // Unlike the fuel and AFR maps, the spark map is converted before its lines are shown, so a bad
  // spark number stops the run before they appear.
  ConvertTable(Table, Rpm, Load, Spark, Times10, LoadScale);
  // The offset is added after conversion: -10 degrees becomes 30.
  if (Kind == Speeduino)
    // The controller's spark map starts at -40 degrees.
    for (int R = 0; R < 16; ++R)
      for (int C = 0; C < 16; ++C)
        Spark.SetValue(R, C, static_cast<int16_t>(Spark.Value(R, C) + 40));
  AddLines("Table", Table);
  AddLines("RPM List", Rpm);
  AddLines("Load list", Load);

  Memo1.Add("");
  Memo1.Add("");
  Memo1.Add("Processing AFR Table...");
  const TMapNames &A = AfrNames[Kind];
  FindTable(A.Table, A.Units, A.RpmBins, A.LoadBins, Table, Rpm, Load, LoadScale);
  Afr.SetDivisor(Kind == RusEfi ? 1 : static_cast<uint8_t>(LoadScale));
  AddLines("Table", Table);
  AddLines("RPM List", Rpm);
  AddLines("Load List", Load);
  // An AFR of 14.7 is stored as 147 for both kinds.
  ConvertTable(Table, Rpm, Load, Afr, true, LoadScale);

  // Written last, after conversion; the other header bytes of these fresh records stay zero.
  Fuel.SetFirmware(Kind);
  Spark.SetFirmware(Kind);
  Afr.SetFirmware(Kind);
  return true;
}

void TMapsForm::AddLines(const char *Heading, const std::vector<std::string> &Lines) {
  Memo1.Add(Heading);
  for (const std::string &L : Lines)
    Memo1.Add(L);
}

void TMapsForm::FindTable(const std::string &T, const std::string &U, const std::string &R,
                          const std::string &L, std::vector<std::string> &TableLines,
                          std::vector<std::string> &RpmLines, std::vector<std::string> &LoadLines,
                          int &LoadScale) {
  // The outputs are reset so that nothing from the previous map carries over when a name is
  // missing.
  TableLines.clear();
  RpmLines.clear();
  LoadLines.clear();
  LoadScale = 1;
  bool TableFound = false;
  std::string UT = Upper(T), UR = Upper(R), UL = Upper(L);
  // Only PAGE elements that have a number attribute are searched.
  for (pugi::xml_node Page : TuneDocument->document_element().children()) {
    if (Page.type() != pugi::node_element || !NameIs(Page, "PAGE") || !Page.attribute("number"))
      continue;
    // Bins are recognised only after the table in the same page, so bins that come before it, or
    // that sit in another page, are never found.
    bool RpmFound = false, LoadFound = false;
    for (pugi::xml_node Constant : Page.children()) {
      if (Constant.type() != pugi::node_element || !NameIs(Constant, "CONSTANT"))
        continue;
      pugi::xml_attribute NameAttr = Constant.attribute("name");
      if (!NameAttr)
        continue;
      std::string N = Upper(NameAttr.value());
      pugi::xml_attribute Units = Constant.attribute("units");
      // A constant with the table's name but other units is skipped; a second match in the page
      // replaces the first.
      if (N == UT && Units && Upper(Units.value()) == U) {
        Memo1.Add("Found the table for " + T + " " + NameAttr.value());
        TableLines = SplitLines(TextOf(Constant));
        TableFound = true;
      } else if (TableFound && N == UR) {
        Memo1.Add("Found the RPM bins " + N);
        RpmLines = SplitLines(TextOf(Constant));
        DropLine16(RpmLines, N);
        RpmFound = true;
      } else if (TableFound && N == UL) {
        // Only kPa units, in any case, give 2; the scale of the last load bins found wins.
        LoadScale = Units && Upper(Units.value()) == "KPA" ? 2 : 1;
        Memo1.Add("Found the Load bins " + N);
        LoadLines = SplitLines(TextOf(Constant));
        DropLine16(LoadLines, N);
        LoadFound = true;
      }
      if (TableFound && RpmFound && LoadFound)
        break;
    }
    // The search ends with the table's page even when bins are missing, and those bins then stay
    // empty.
    if (TableFound)
      break;
  }
}

void TMapsForm::ConvertTable(const std::vector<std::string> &TableLines,
                             const std::vector<std::string> &RpmLines,
                             const std::vector<std::string> &LoadLines, TEngineMap &Map,
                             bool Times10, int LoadDivisor) {
  // Every row and column is parsed, so a bad number anywhere throws, but only the first 16 x 16
  // values are stored.
  for (std::size_t R = 0; R < TableLines.size(); ++R) {
    std::vector<std::string> Numbers = Items(TableLines[R]);
    for (std::size_t C = 0; C < Numbers.size(); ++C) {
      long double V = StrToFloat(Numbers[C]);
      if (Times10)
        V *= 10;
      int64_t Value = Round(V, Numbers[C]);
      // Conversion to 16 bits keeps the value modulo 65536: 70000 is stored as 4464, and 40000
      // reads back as -25536.
      if (R < 16 && C < 16)
        Map.SetValue(static_cast<int>(R), static_cast<int>(C),
                     static_cast<int16_t>(static_cast<uint16_t>(Value)));
    }
  }
  for (std::size_t I = 0; I < RpmLines.size(); ++I) {
    // Integer division truncates: 1550 rpm gives 15 and 7000 gives 70; above 25599 rpm the byte
    // wraps, so 26000 gives 260 and is stored as 4.
    int64_t Rpm = Round(StrToFloat(RpmLines[I]), RpmLines[I]) / 100;
    if (I < 16)
      Map.SetRpmBin(static_cast<int>(I), static_cast<uint8_t>(Rpm));
  }
  Memo1.Add("converting table with load scale of " + std::to_string(LoadDivisor));
  for (std::size_t I = 0; I < LoadLines.size(); ++I) {
    // The load is divided before it is rounded: 95 kPa / 2 = 47.5 gives 48, and 101 / 2 = 50.5
    // gives 50.
    int64_t Load = Round(StrToFloat(LoadLines[I]) / LoadDivisor, LoadLines[I]);
    if (I < 16)
      Map.SetLoadBin(static_cast<int>(I), static_cast<uint8_t>(Load));
  }
}

void TMapsForm::SaveMap(const TEngineMap &Map, const std::string &F, kvx::TFileReplacement &Files) {
  Memo1.Add("Saving map to " + F);
  // The whole 548-byte record is staged, header bytes included; nothing replaces the file until
  // the caller commits.
  Files.Stage(F, Map.Bytes.data(), Map.Bytes.size());
}

void TMapsForm::SendTuneButtonClick() {
  // Each upload copies its record now: a later run does not change what is sent.
  const std::pair<const char *, const TEngineMap *> Maps[] = {
      {"fuelmap.bin", &FuelMap}, {"sparkmap.bin", &SparkMap}, {"afrmap.bin", &AfrMap}};
  // The three uploads are queued in this order, and each completion calls MapSentDone once. Before
  // any complete run, the records are all zeros.
  for (const auto &M : Maps)
    SendCommand<TKVXPutFileCommand>([this] { MapSentDone(); }, M.first, M.second->Bytes.data(),
                                    static_cast<uint32_t>(TEngineMap::RecordSize));
}

void TMapsForm::MapSentDone() {
  // Taking the command hands the finished upload to this handler; when there is none, nothing is
  // reported.
  std::unique_ptr<TKVXPutFileCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXPutFileCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    // The uploads queued behind a lost one find the connection gone and say nothing.
    ReplyFailed(*Command, "Failed to send " + Command->RemoteName, TThen::Disconnect);
    return;
  }
  // The controller answered but did not store the file: the link itself is fine.
  if (Command->Result() != 0) {
    ReplyFailed(*Command, "Failed to send " + Command->RemoteName);
    return;
  }
  // A full success writes one line for each of the three files.
  Memo1.Add("Successfully sent tune " + Command->RemoteName + " to device.");
}
