/*
 * Splits the text of an announcement datagram into fields, and checks that a host taken from one
 * is a numeric address or a plain dotted host name.
 */
#include "announcement.h"

#include <arpa/inet.h>

namespace kvx {

std::vector<std::string> SplitAnnouncementFields(const std::string &Text) {
  std::vector<std::string> Fields;
  std::size_t I = 0;
  for (;;) {
    std::string Field;
    // A quoted field: "a""b",c gives a"b and then c; an unclosed quote runs to the end of the
    // text.
    if (I < Text.size() && Text[I] == '"') {
      ++I;
      while (I < Text.size()) {
        if (Text[I] == '"') {
          if (I + 1 < Text.size() && Text[I + 1] == '"') {
            Field.push_back('"');
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        Field.push_back(Text[I++]);
      }
      // Whatever follows the closing quote up to the next comma is dropped.
      while (I < Text.size() && Text[I] != ',')
        ++I;
    } else {
      while (I < Text.size() && Text[I] != ',')
        Field.push_back(Text[I++]);
    }
    Fields.push_back(Field);
    // A trailing comma yields one more empty field, and an empty text yields one empty field.
    if (I >= Text.size())
      break;
    ++I; // the comma
  }
  return Fields;
}

bool IsHostAddressOrName(const std::string &Host) {
  unsigned char Buffer[16];
  // An address that inet_pton accepts is still refused when the string holds an embedded NUL,
  // since inet_pton read only up to the first one.
  if (inet_pton(AF_INET, Host.c_str(), Buffer) == 1 || inet_pton(AF_INET6, Host.c_str(), Buffer) == 1)
    return Host.find('\0') == std::string::npos;
  // Names are split on dots and each label must be 1 to 63 letters, digits or hyphens, with no
  // hyphen at either end; "a..b" or a trailing dot gives an empty label and is refused.
  if (Host.empty() || Host.size() > 253)
    return false;
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Host.find('.', Start);
    std::string Label = Host.substr(Start, End == std::string::npos ? End : End - Start);
    if (Label.empty() || Label.size() > 63 || Label.front() == '-' || Label.back() == '-')
      return false;
    for (char C : Label)
      if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-'))
        return false;
    if (End == std::string::npos)
      return true;
    Start = End + 1;
  }
}

} // namespace kvx
