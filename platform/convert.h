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

} // namespace kvx
