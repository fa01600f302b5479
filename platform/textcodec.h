// Controller texts are bytes: mostly ASCII or UTF-8, sometimes Latin-1. GTK
// shows only UTF-8, so other bytes are shown through Latin-1 and mapped back.
#pragma once

#include <string>

namespace kvx {

bool IsValidUtf8(const std::string &Bytes);
std::string Latin1ToUtf8(const std::string &Bytes);
// Characters above U+00FF have no Latin-1 byte and become '?'.
std::string Utf8ToLatin1(const std::string &Text);
// GTK cannot hold a NUL character: a NUL byte is shown as U+2400.
extern const char *const NulMark;

// How bytes became text GTK can show, so that the text can become bytes again.
struct TTextForm {
  bool Latin1 = false;
  bool NulMarks = false;
};
// The text GTK can show for Bytes and how it was made. False when that text
// would not come back as the same bytes (NUL bytes beside a U+2400 of their own).
bool ShowableText(const std::string &Bytes, std::string &Text, TTextForm &Form);
// The bytes for a text shown (and maybe edited) in Form.
std::string BytesFromShowable(const std::string &Text, const TTextForm &Form);

// The text GTK can show for these bytes.
std::string DisplayText(const std::string &Bytes);
// The bytes for a text the user edited from the display of Original: the
// original bytes when the text is unchanged, else the text itself.
std::string BytesFromDisplay(const std::string &Text, const std::string &Original);

} // namespace kvx
