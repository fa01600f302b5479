// Conversion of user-typed numbers. Text that is not a number raises
// EConvertError, which the toolkit's error box shows; nothing is sent then.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kvx {

class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Decimal (optionally signed) or "$"/"0x" hexadecimal 32-bit integer; blanks
// around it are not accepted.
int32_t StrToInt(const std::string &Text);

// A single-precision number as typed: decimal with "." and an optional
// exponent; blanks, "inf", "nan" and values beyond single precision refused.
float StrToFloat(const std::string &Text);
// The shortest text that reads back as the same value: "1" for 1.0, "0.5".
std::string FloatToStr(float Value);
// A number that travels as one byte: as StrToInt, and a value outside 0 to
// 255 raises EConvertError too, rather than being cut to its low 8 bits.
uint8_t StrToByte(const std::string &Text);

} // namespace kvx
