// Reading and replacing files on the desktop. A file is replaced through a
// temporary file beside it that is synced and renamed over it, so a failure at
// any point leaves the old contents in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvx {

// A file that could not be opened, read or written; the text names the file
// and gives the system's error text.
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The whole contents of Path.
std::string ReadLocalFile(const std::string &Path);

// A file open for reading piece by piece, for files too large to copy into
// memory whole.
class TLocalFile {
public:
  explicit TLocalFile(const std::string &Path);
  ~TLocalFile();
  TLocalFile(const TLocalFile &) = delete;
  TLocalFile &operator=(const TLocalFile &) = delete;

  const std::string &Path() const { return FPath; }
  uint64_t Size() const { return FSize; }
  int Handle() const { return FHandle; }
  // Count bytes from Offset into Into (fewer at the end of the file).
  void ReadAt(uint64_t Offset, std::size_t Count, std::string &Into) const;

private:
  std::string FPath;
  int FHandle = -1;
  uint64_t FSize = 0;
};

// Bytes that replace those at Offset in a copy of a file.
struct TFileChange {
  uint64_t Offset;
  std::string Bytes;
};

// New contents for several files, put in place together by Commit. Until then
// no file has changed; temporaries that were not committed are removed.
class TFileReplacement {
public:
  TFileReplacement() = default;
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement &) = delete;
  TFileReplacement &operator=(const TFileReplacement &) = delete;

  // Writes and syncs the temporary for Path. An existing file keeps its mode;
  // a symbolic link keeps pointing at the file, whose contents are replaced.
  void Stage(const std::string &Path, const void *Data, std::size_t Size);
  // The same with the contents of Source, changed in places (within its size).
  void Stage(const std::string &Path, const TLocalFile &Source,
             const std::vector<TFileChange> &Changes);
  // The same with what Write puts into the open temporary, for contents
  // made while they are written.
  void Stage(const std::string &Path, const std::function<void(int Handle)> &Write);
  // Renames every staged temporary over its file; when one rename fails, the
  // files already replaced get their old contents back. An old file that
  // cannot be put back stays under its second name, which the error names.
  void Commit();

private:
  // The temporary for Path, with the mode of the file it replaces.
  int Create(const std::string &Path);
  void Finish(int Handle);

  struct TStaged {
    std::string Target;
    std::string Temporary;
  };
  std::vector<TStaged> FStaged;
};

// The rename that puts an old file back after a failed commit: ::rename,
// unless a test stands in one that fails (null puts ::rename back). No file
// system fails it on cue once the renames over the same names succeeded.
using TRenameCall = int (*)(const char *From, const char *To);
void SetPutBackRenameForTests(TRenameCall Rename);

// Replaces (or creates) one file.
void ReplaceLocalFile(const std::string &Path, const std::string &Contents);
void ReplaceLocalFile(const std::string &Path, const TLocalFile &Source,
                      const std::vector<TFileChange> &Changes);

} // namespace kvx
