#include "textcodec.h"

#include <glib.h>

namespace kvx {

bool IsValidUtf8(const std::string &Bytes) {
  // g_utf8_validate refuses NUL bytes inside the given length, as GTK does.
  return g_utf8_validate(Bytes.data(), static_cast<gssize>(Bytes.size()), nullptr);
}

std::string Latin1ToUtf8(const std::string &Bytes) {
  std::string Out;
  Out.reserve(Bytes.size() + Bytes.size() / 4);
  for (unsigned char C : Bytes) {
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

std::string Utf8ToLatin1(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size());
  const char *P = Text.c_str();
  const char *End = P + Text.size();
  while (P < End) {
    gunichar C = g_utf8_get_char_validated(P, End - P);
    if (C == static_cast<gunichar>(-1) || C == static_cast<gunichar>(-2)) {
      Out += '?';
      ++P;
      continue;
    }
    Out += C <= 0xFF ? static_cast<char>(C) : '?';
    P = g_utf8_next_char(P);
  }
  return Out;
}

std::string DisplayText(const std::string &Bytes) {
  return IsValidUtf8(Bytes) ? Bytes : Latin1ToUtf8(Bytes);
}

std::string BytesFromDisplay(const std::string &Text, const std::string &Original) {
  return Text == DisplayText(Original) ? Original : Text;
}

} // namespace kvx
