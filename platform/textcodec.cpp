/*
 * Turns controller bytes into UTF-8 that GTK can show, and back again. Valid UTF-8 passes through;
 * anything else is read as Latin-1; NUL bytes become NulMark. ShowableText records the path it
 * took in a TTextForm, and BytesFromShowable undoes those steps in reverse, so the two must change
 * together.
 */
#include "textcodec.h"

#include <glib.h>

namespace kvx {

bool IsValidUtf8(const std::string &Bytes) {
  // g_utf8_validate refuses NUL bytes inside the given length, as GTK does.
  return g_utf8_validate(Bytes.data(), static_cast<gssize>(Bytes.size()), nullptr);
}

// Each byte at or above 0x80 becomes two bytes: 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and
// 0x80|(0xE9&0x3F) = 0xA9. Bytes below 0x80, NUL included, stay as they are.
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
    // An invalid (-1) or cut-off (-2) sequence gives one '?' per byte and moves on by a single
    // byte, so a bad byte never swallows the bytes after it.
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

const char *const NulMark = "\xE2\x90\x80";

namespace {

std::string Replace(const std::string &Text, const std::string &From, const std::string &To) {
  std::string Out;
  Out.reserve(Text.size());
  std::size_t Start = 0;
  for (std::size_t At; (At = Text.find(From, Start)) != std::string::npos; Start = At + From.size())
    Out.append(Text, Start, At - Start).append(To);
  return Out.append(Text, Start, std::string::npos);
}

} // namespace

bool ShowableText(const std::string &Bytes, std::string &Text, TTextForm &Form) {
  Form.NulMarks = Bytes.find('\0') != std::string::npos;
  // NULs are marked before the check, since g_utf8_validate would refuse the text for its NULs
  // alone.
  std::string Marked = Form.NulMarks ? Replace(Bytes, std::string(1, '\0'), NulMark) : Bytes;
  Form.Latin1 = !IsValidUtf8(Marked);
  if (!Form.Latin1) {
    Text = std::move(Marked);
    // A mark of the text's own would come back as a NUL.
    return !Form.NulMarks || Bytes.find(NulMark) == std::string::npos;
  }
  // On this path the text's own mark bytes become six UTF-8 bytes (0xE2 gives 0xC3 0xA2), so they
  // cannot be taken for a mark, which is why this path returns true.
  Text = Form.NulMarks ? Replace(Latin1ToUtf8(Bytes), std::string(1, '\0'), NulMark)
                       : Latin1ToUtf8(Bytes);
  return true;
}

std::string BytesFromShowable(const std::string &Text, const TTextForm &Form) {
  if (!Form.NulMarks)
    return Form.Latin1 ? Utf8ToLatin1(Text) : Text;
  if (!Form.Latin1)
    return Replace(Text, NulMark, std::string(1, '\0'));
  std::string Out;
  std::size_t Start = 0;
  // The text is split at each three-byte mark because Utf8ToLatin1 would turn U+2400, being above
  // U+00FF, into '?'.
  for (std::size_t At; (At = Text.find(NulMark, Start)) != std::string::npos; Start = At + 3)
    Out.append(Utf8ToLatin1(Text.substr(Start, At - Start))).push_back('\0');
  return Out.append(Utf8ToLatin1(Text.substr(Start)));
}

std::string DisplayText(const std::string &Bytes) {
  std::string Text;
  TTextForm Form;
  ShowableText(Bytes, Text, Form);
  return Text;
}

std::string BytesFromDisplay(const std::string &Text, const std::string &Original) {
  return Text == DisplayText(Original) ? Original : Text;
}

} // namespace kvx
