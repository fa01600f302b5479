/*
 * Reads INI text into ordered sections of keys and records every line that no lookup can return,
 * with its line number and section. FromFile reads the whole file and passes its bytes to
 * FromText. FromText splits the text into lines, trims each one, and sorts it as a header, a key
 * or a skipped line. FindKey answers both ReadString and ValueExists. Names are compared with only
 * ASCII A to Z folded.
 */
#include "inifile.h"

#include <fstream>
#include <iterator>

namespace kvx {

namespace {

// Blanks and control characters around a line or a name, as Pascal's Trim
// removes them (this also takes the CR of CRLF files).
std::string Trim(const std::string &S) {
  std::size_t First = 0, Last = S.size();
  // Every byte at or below a blank counts, tabs and CR included, while bytes above 127 are kept:
  // "\t a=1 \r" gives "a=1".
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ')
    ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ')
    --Last;
  return S.substr(First, Last - First);
}

// Only A to Z are folded, so any other byte, UTF-8 included, must match exactly.
bool SameText(const std::string &A, const std::string &B) {
  if (A.size() != B.size())
    return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]), Y = static_cast<unsigned char>(B[I]);
    if (X >= 'A' && X <= 'Z')
      X = static_cast<unsigned char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z')
      Y = static_cast<unsigned char>(Y - 'A' + 'a');
    if (X != Y)
      return false;
  }
  return true;
}

// Lines end at LF, CRLF or a lone CR.
std::vector<std::string> SplitLines(const std::string &Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '\n' || C == '\r') {
      Lines.push_back(Line);
      Line.clear();
      // A CRLF counts as one line end, so "a\r\nb" gives two lines, not three.
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')
        ++I;
    } else {
      Line.push_back(C);
    }
  }
  // A last line without an ending is kept, but no empty line follows a final ending: "a\n" gives
  // one line, "a\n\n" gives "a" and "".
  if (!Line.empty())
    Lines.push_back(Line);
  return Lines;
}

} // namespace

TIniFile TIniFile::FromFile(const std::string &FileName) {
  // Binary mode keeps each CR, so SplitLines counts CRLF and a lone CR as line ends.
  std::ifstream In(FileName, std::ios::binary);
  if (!In)
    return TIniFile();
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return FromText(Text);
}

TIniFile TIniFile::FromText(const std::string &Text) {
  TIniFile Ini;
  TSection *Current = nullptr;
  // A repeated section is read past: its keys can never be found.
  bool Repeated = false;
  std::string SectionName;
  // Blank and comment lines are counted as well, so skipped line numbers match the file's own.
  int Number = 0;
  for (const std::string &Raw : SplitLines(Text)) {
    ++Number;
    std::string Line = Trim(Raw);
    // Only a leading ";" marks a comment; a "#" line is a key when it holds "=" and is skipped
    // when it does not.
    if (Line.empty() || Line[0] == ';')
      continue;
    auto Skip = [&] { Ini.FSkipped.push_back(TSkippedLine{Number, Line, SectionName}); };
    // The name between the brackets is not trimmed, so "[ A ]" names section " A ".
    if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']') {
      std::string Name = Line.substr(1, Line.size() - 2);
      SectionName = Name;
      // Reset at each header, so the keys of a new section after a repeated one are read again.
      Repeated = false;
      for (const TSection &S : Ini.FSections)
        Repeated = Repeated || SameText(S.Name, Name);
      if (Repeated) {
        Skip();
        continue;
      }
      Ini.FSections.push_back(TSection{Name, {}});
      // Current is taken again after each push, since push_back can move the sections it points
      // into.
      Current = &Ini.FSections.back();
      continue;
    }
    // Lines before the first section, and lines without "=", hold no key.
    std::size_t Equals = Line.find('=');
    if (!Current || Repeated || Equals == std::string::npos) {
      Skip();
      continue;
    }
    std::string Name = Trim(Line.substr(0, Equals));
    bool Known = false;
    for (const TKey &K : Current->Keys)
      Known = Known || SameText(K.Name, Name);
    if (Known) {
      Skip();
      continue;
    }
    Current->Keys.push_back(TKey{Name, Trim(Line.substr(Equals + 1))});
  }
  return Ini;
}

const TIniFile::TKey *TIniFile::FindKey(const std::string &Section, const std::string &Key) const {
  for (const TSection &S : FSections) {
    if (!SameText(S.Name, Section))
      continue;
    for (const TKey &K : S.Keys)
      if (SameText(K.Name, Key))
        return &K;
    // The first matching section settles the lookup, because a repeated section is never stored.
    return nullptr;
  }
  return nullptr;
}

std::vector<TIniFile::TSkippedLine> TIniFile::SkippedIn(const std::string &Section) const {
  std::vector<TSkippedLine> Lines;
  for (const TSkippedLine &L : FSkipped)
    if (SameText(L.Section, Section))
      Lines.push_back(L);
  return Lines;
}

std::string TIniFile::ReadString(const std::string &Section, const std::string &Key,
                                 const std::string &Default) const {
  const TKey *K = FindKey(Section, Key);
  return K ? K->Value : Default;
}

bool TIniFile::ValueExists(const std::string &Section, const std::string &Key) const {
  return FindKey(Section, Key) != nullptr;
}

} // namespace kvx
