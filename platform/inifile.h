// INI files as the toolkit's settings and the controller's ini file are
// written: section and key names compared without regard to case, whole-line
// ";" comments, values taken as written (no escapes, no inline comments).
#pragma once

#include <string>
#include <vector>

namespace kvx {

class TIniFile {
public:
  // A file that is missing or cannot be read gives an empty INI file.
  static TIniFile FromFile(const std::string &FileName);
  // The same reading over a file's bytes held in memory.
  static TIniFile FromText(const std::string &Text);

  // The value of Key in Section, or Default when either is absent. Where a
  // section or key appears twice, the first one counts.
  std::string ReadString(const std::string &Section, const std::string &Key,
                         const std::string &Default) const;
  bool ValueExists(const std::string &Section, const std::string &Key) const;

  // A line that holds text no lookup can return: a line without "=" that is
  // no section header, a key before the first section, or a key or section
  // repeated after the one that counts. Line numbers count from 1.
  // Section: the one the line stands in (a repeated section's header in its
  // own), empty before the first.
  struct TSkippedLine {
    int Line;
    std::string Text;
    std::string Section;
  };
  const std::vector<TSkippedLine> &Skipped() const { return FSkipped; }
  // The skipped lines that stand in Section.
  std::vector<TSkippedLine> SkippedIn(const std::string &Section) const;

private:
  struct TKey {
    std::string Name;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TKey> Keys;
  };
  const TKey *FindKey(const std::string &Section, const std::string &Key) const;

  std::vector<TSection> FSections;
  std::vector<TSkippedLine> FSkipped;
};

} // namespace kvx
