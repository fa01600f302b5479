// The map table creator: turns an engine controller's tune file into the
// controller's fuel, spark and air-fuel ratio maps, saves them as files in the
// current folder and sends them to the connected controller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/filedialog.h"
#include "platform/form.h"
#include "platform/localfile.h"
#include "platform/memo.h"

// One engine map as the controller reads it: a 16 x 16 table of signed 16-bit
// values with 16 rpm and 16 load bins, little-endian, 548 bytes in all.
struct TEngineMap {
  static constexpr std::size_t RecordSize = 548;
  static constexpr std::size_t TableOffset = 4;
  static constexpr std::size_t RpmBinsOffset = 516;
  static constexpr std::size_t LoadBinsOffset = 532;

  std::array<uint8_t, RecordSize> Bytes{};

  void SetFirmware(uint8_t Kind) { Bytes[1] = Kind; }
  uint8_t Divisor() const { return Bytes[2]; }
  void SetDivisor(uint8_t D) { Bytes[2] = D; }
  int16_t Value(int Row, int Col) const;
  void SetValue(int Row, int Col, int16_t V);
  void SetRpmBin(int I, uint8_t V) { Bytes[RpmBinsOffset + I] = V; }
  void SetLoadBin(int I, uint8_t V) { Bytes[LoadBinsOffset + I] = V; }
};

class TMapsForm : public kvx::TForm {
public:
  TMapsForm();
  ~TMapsForm() override;

  void FormCreate();
  void Button1Click();
  void Button2Click();
  void SendTuneButtonClick();
  void MapSentDone();

  // The firmware text of the loaded tune, empty when it names none.
  std::string GetFirmwareInfo();
  // Finds table T with units U and, after it in its page, its bins R and L.
  // Lines not found stay empty; LoadScale is 2 for load bins in kPa.
  void FindTable(const std::string &T, const std::string &U, const std::string &R,
                 const std::string &L, std::vector<std::string> &TableLines,
                 std::vector<std::string> &RpmLines, std::vector<std::string> &LoadLines,
                 int &LoadScale);
  void ConvertTable(const std::vector<std::string> &TableLines,
                    const std::vector<std::string> &RpmLines,
                    const std::vector<std::string> &LoadLines, TEngineMap &Map, bool Times10,
                    int LoadDivisor);
  // Writes Map to F beside the others of the run; they take effect together.
  void SaveMap(const TEngineMap &Map, const std::string &F, kvx::TFileReplacement &Files);

  Gtk::Button *Button1;
  Gtk::Button *Button2;
  Gtk::Button *SendTuneButton;
  Gtk::Label *Label1;
  kvx::TMemo Memo1;
  kvx::TOpenDialog OpenDialog1;

  std::unique_ptr<pugi::xml_document> TuneDocument;
  std::string TuneFileName;
  // What Send Tune to Device sends: the records of the last complete run.
  TEngineMap FuelMap;
  TEngineMap SparkMap;
  TEngineMap AfrMap;

private:
  // Steps of Process Tune up to the saving, on fresh records; false when the
  // tune names no known firmware. Throws when the tune is unusable.
  bool BuildMaps(TEngineMap &Fuel, TEngineMap &Spark, TEngineMap &Afr);
  void AddLines(const char *Heading, const std::vector<std::string> &Lines);
};

extern TMapsForm *MapsForm;
