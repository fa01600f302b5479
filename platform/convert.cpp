/*
 * Parses typed integers, floats and bytes strictly, throwing EConvertError on text that is not a
 * whole number in range, and writes floats in their shortest form.
 */
#include "convert.h"

#include <charconv>
#include <cmath>

namespace kvx {

namespace {

bool ParseInt(const std::string &Text, int32_t &Value) {
  if (Text.empty())
    return false;
  std::size_t I = 0;
  bool Negative = false;
  // One sign may come before the "$" or "0x" prefix, so "-$10" gives -16; a prefix with no digits
  // after it, as in "0x", fails.
  if (Text[I] == '-' || Text[I] == '+')
    Negative = Text[I++] == '-';
  int Base = 10;
  if (I < Text.size() && Text[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < Text.size() && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  if (I >= Text.size())
    return false;
  int64_t V = 0;
  for (; I < Text.size(); ++I) {
    char C = Text[I];
    int D;
    if (C >= '0' && C <= '9')
      D = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f')
      D = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F')
      D = C - 'A' + 10;
    else
      return false;
    V = V * Base + D;
    // Stopping above 32 bits keeps V from overflowing int64 on long strings of digits.
    if (V > 0xFFFFFFFFLL)
      return false;
  }
  if (Base == 10) {
    // Decimal must fit int32: "-2147483648" is accepted, "2147483648" is not.
    if (Negative ? V > 2147483648LL : V > 2147483647LL)
      return false;
    Value = static_cast<int32_t>(Negative ? -V : V);
  } else {
    // Hexadecimal spells the 32 bits themselves.
    uint32_t Bits = static_cast<uint32_t>(V);
    // Hexadecimal may use all 32 bits: "$FFFFFFFF" gives -1, and so does "-$1".
    Value = static_cast<int32_t>(Negative ? 0u - Bits : Bits);
  }
  return true;
}

} // namespace

int32_t StrToInt(const std::string &Text) {
  int32_t Value;
  if (!ParseInt(Text, Value))
    throw EConvertError("\"" + Text + "\" is an invalid integer");
  return Value;
}

float StrToFloat(const std::string &Text) {
  const char *Begin = Text.data();
  const char *End = Begin + Text.size();
  // from_chars takes no leading "+", so one is skipped here; an empty text or a lone "+" then
  // fails on Begin == End.
  if (Begin != End && *Begin == '+')
    ++Begin;
  double Value = 0;
  auto [Stop, Error] = std::from_chars(Begin, End, Value, std::chars_format::general);
  // Parsing as double and bounding by the largest float refuses values too big for a float instead
  // of making them infinite; isfinite refuses "inf" and "nan".
  if (Begin == End || Error != std::errc() || Stop != End || !std::isfinite(Value) ||
      std::fabs(Value) > 3.4028234663852886e38)
    throw EConvertError("\"" + Text + "\" is an invalid float");
  return static_cast<float>(Value);
}

std::string FloatToStr(float Value) {
  char Text[32];
  auto Result = std::to_chars(Text, Text + sizeof Text, Value);
  return std::string(Text, Result.ptr);
}

uint8_t StrToByte(const std::string &Text) {
  int32_t Value = StrToInt(Text);
  // StrToInt accepts hexadecimal too, so "$FF" gives 255, while "$100" and "-1" are refused here.
  if (Value < 0 || Value > 255)
    throw EConvertError("\"" + Text + "\" is not a number from 0 to 255");
  return static_cast<uint8_t>(Value);
}

} // namespace kvx
