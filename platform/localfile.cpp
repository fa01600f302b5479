#include "localfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kvx {

namespace {

std::string Failure(const std::string &What, const std::string &Path, int Error) {
  return What + " " + Path + ": " + std::strerror(Error);
}

[[noreturn]] void Fail(const std::string &What, const std::string &Path, int Error) {
  throw EInOutError(Failure(What, Path, Error));
}

TRenameCall PutBackRename = ::rename;

class TFd {
public:
  explicit TFd(int Fd) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int Get() const { return FFd; }
  int Release() {
    int Fd = FFd;
    FFd = -1;
    return Fd;
  }

private:
  int FFd;
};

// The file a write to Path lands in: the target of a symbolic link.
std::string WriteTarget(const std::string &Path) {
  struct stat Link;
  if (::lstat(Path.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
    return Path;
  char Resolved[PATH_MAX];
  if (!::realpath(Path.c_str(), Resolved))
    return Path; // a dangling link is replaced by the file itself
  return Resolved;
}

std::string FolderOf(const std::string &Path) {
  std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Creates a new file beside Target that nobody else has opened; the
// process's umask applies to a file with no predecessor.
int CreateTemporary(const std::string &Target, std::string &Name) {
  static std::mt19937_64 Random{std::random_device{}()};
  std::size_t Slash = Target.rfind('/');
  std::string Folder = Slash == std::string::npos ? "" : Target.substr(0, Slash + 1);
  std::string Base = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    char Suffix[24];
    std::snprintf(Suffix, sizeof Suffix, ".%012llx", static_cast<unsigned long long>(Random()) & 0xFFFFFFFFFFFFULL);
    Name = Folder + "." + Base + Suffix + ".tmp";
    int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd >= 0)
      return Fd;
    if (errno != EEXIST)
      Fail("Unable to create a file beside", Target, errno);
  }
  Fail("Unable to create a file beside", Target, EEXIST);
}

void WriteAll(int Fd, const char *Data, std::size_t Size, const std::string &Target) {
  while (Size > 0) {
    ssize_t Written = ::write(Fd, Data, Size);
    if (Written < 0) {
      if (errno == EINTR)
        continue;
      Fail("Unable to write", Target, errno);
    }
    Data += Written;
    Size -= static_cast<std::size_t>(Written);
  }
}

// The whole of Source into To: inside the kernel where it can, else through
// a buffer of its own.
void CopyAll(const TLocalFile &Source, int To, const std::string &Target) {
  loff_t In = 0;
  uint64_t Left = Source.Size();
  while (Left > 0) {
    ssize_t N = ::copy_file_range(Source.Handle(), &In, To, nullptr, Left, 0);
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0 && In == 0 &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      break;
    if (N < 0)
      Fail("Unable to write", Target, errno);
    if (N == 0)
      throw EInOutError(Source.Path() + " became shorter while it was copied");
    Left -= static_cast<uint64_t>(N);
  }
  std::string Buffer;
  while (Left > 0) {
    Source.ReadAt(static_cast<uint64_t>(In), static_cast<std::size_t>(std::min<uint64_t>(Left, 1u << 20)),
                  Buffer);
    if (Buffer.empty())
      throw EInOutError(Source.Path() + " became shorter while it was copied");
    WriteAll(To, Buffer.data(), Buffer.size(), Target);
    In += static_cast<loff_t>(Buffer.size());
    Left -= Buffer.size();
  }
}

// A second name for the file at Target, beside it, that keeps its old
// contents through a rename over Target; empty when there is no file (or a
// folder, which no rename replaces). A copy where the file system has no
// hard links.
std::string KeepOld(const std::string &Target, const std::string &Temporary) {
  struct stat Info;
  if (::lstat(Target.c_str(), &Info) != 0) {
    if (errno == ENOENT)
      return "";
    Fail("Unable to replace", Target, errno);
  }
  if (S_ISDIR(Info.st_mode))
    return "";
  std::string Link = Temporary + ".old";
  if (::link(Target.c_str(), Link.c_str()) == 0)
    return Link;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
    Fail("Unable to replace", Target, errno);
  TLocalFile Source(Target);
  std::string Copy;
  TFd Fd(CreateTemporary(Target, Copy));
  try {
    if (::fchmod(Fd.Get(), Info.st_mode & 07777) != 0)
      Fail("Unable to replace", Target, errno);
    CopyAll(Source, Fd.Get(), Copy);
    if (::close(Fd.Release()) != 0)
      Fail("Unable to replace", Target, errno);
  } catch (...) {
    ::unlink(Copy.c_str());
    throw;
  }
  return Copy;
}

} // namespace

TLocalFile::TLocalFile(const std::string &Path) : FPath(Path) {
  // Non-blocking, so that a FIFO or a device is refused rather than waited on.
  FHandle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (FHandle < 0)
    Fail("Unable to open", Path, errno);
  struct stat Info;
  int Error = ::fstat(FHandle, &Info) != 0 ? errno : S_ISDIR(Info.st_mode) ? EISDIR : 0;
  if (Error || !S_ISREG(Info.st_mode)) {
    ::close(FHandle);
    if (Error)
      Fail("Unable to read", Path, Error);
    throw EInOutError("Unable to read " + Path + ": not a regular file");
  }
  FSize = static_cast<uint64_t>(Info.st_size);
}

TLocalFile::~TLocalFile() { ::close(FHandle); }

void TLocalFile::ReadAt(uint64_t Offset, std::size_t Count, std::string &Into) const {
  Into.resize(Count);
  std::size_t Got = 0;
  while (Got < Count) {
    ssize_t N = ::pread(FHandle, &Into[Got], Count - Got, static_cast<off_t>(Offset + Got));
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      Fail("Unable to read", FPath, errno);
    if (N == 0)
      break;
    Got += static_cast<std::size_t>(N);
  }
  Into.resize(Got);
}

std::string ReadLocalFile(const std::string &Path) {
  TFd Fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  if (Fd.Get() < 0)
    Fail("Unable to open", Path, errno);
  struct stat Info;
  if (::fstat(Fd.Get(), &Info) != 0)
    Fail("Unable to read", Path, errno);
  std::string Contents;
  Contents.resize(S_ISREG(Info.st_mode) ? static_cast<std::size_t>(Info.st_size) : 0);
  std::size_t Got = 0;
  for (;;) {
    if (Got == Contents.size())
      Contents.resize(Got + 65536); // grew since the stat, or not a plain file
    ssize_t N = ::read(Fd.Get(), &Contents[Got], Contents.size() - Got);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      Fail("Unable to read", Path, errno);
    }
    if (N == 0)
      break;
    Got += static_cast<std::size_t>(N);
  }
  Contents.resize(Got);
  return Contents;
}

TFileReplacement::~TFileReplacement() {
  for (const TStaged &S : FStaged)
    ::unlink(S.Temporary.c_str());
}

int TFileReplacement::Create(const std::string &Path) {
  std::string Target = WriteTarget(Path);
  std::string Temporary;
  TFd Fd(CreateTemporary(Target, Temporary));
  FStaged.push_back({Target, Temporary});
  struct stat Old;
  if (::stat(Target.c_str(), &Old) == 0 && ::fchmod(Fd.Get(), Old.st_mode & 07777) != 0)
    Fail("Unable to write", Target, errno);
  return Fd.Release();
}

void TFileReplacement::Finish(int Handle) {
  TFd Fd(Handle);
  if (::fsync(Fd.Get()) != 0)
    Fail("Unable to write", FStaged.back().Target, errno);
  if (::close(Fd.Release()) != 0)
    Fail("Unable to write", FStaged.back().Target, errno);
}

void TFileReplacement::Stage(const std::string &Path, const void *Data, std::size_t Size) {
  TFd Fd(Create(Path));
  WriteAll(Fd.Get(), static_cast<const char *>(Data), Size, FStaged.back().Target);
  Finish(Fd.Release());
}

void TFileReplacement::Stage(const std::string &Path, const std::function<void(int Handle)> &Write) {
  TFd Fd(Create(Path));
  Write(Fd.Get());
  Finish(Fd.Release());
}

void TFileReplacement::Stage(const std::string &Path, const TLocalFile &Source,
                             const std::vector<TFileChange> &Changes) {
  for (const TFileChange &C : Changes)
    if (C.Offset > Source.Size() || C.Bytes.size() > Source.Size() - C.Offset)
      throw std::out_of_range("a change past the end of " + Source.Path());
  TFd Fd(Create(Path));
  const std::string &Target = FStaged.back().Target;
  CopyAll(Source, Fd.Get(), Target);
  for (const TFileChange &C : Changes) {
    if (::lseek(Fd.Get(), static_cast<off_t>(C.Offset), SEEK_SET) < 0)
      Fail("Unable to write", Target, errno);
    WriteAll(Fd.Get(), C.Bytes.data(), C.Bytes.size(), Target);
  }
  Finish(Fd.Release());
}

void TFileReplacement::Commit() {
  // A second name for each old file, taken before the first rename, puts it
  // back should a later rename fail: the files change together or not at all.
  struct TOld {
    std::string Link; // empty: there was no file, or none is needed
    bool Replaced = false;
  };
  std::vector<TOld> Old(FStaged.size());
  // Says where the old files are that could not be put back: they stay
  // under their second names rather than be lost.
  auto Undo = [&] {
    std::string Left;
    for (std::size_t I = 0; I < Old.size(); ++I) {
      if (!Old[I].Replaced) {
        if (!Old[I].Link.empty())
          ::unlink(Old[I].Link.c_str());
      } else if (Old[I].Link.empty()) {
        ::unlink(FStaged[I].Target.c_str());
      } else if (PutBackRename(Old[I].Link.c_str(), FStaged[I].Target.c_str()) != 0) {
        Left += " The old contents of " + FStaged[I].Target +
                " could not be put back; they are in " + Old[I].Link + ".";
      }
    }
    return Left;
  };
  // The last file renamed needs none: when its rename fails, it is unchanged.
  for (std::size_t I = 0; I + 1 < FStaged.size(); ++I) {
    try {
      Old[I].Link = KeepOld(FStaged[I].Target, FStaged[I].Temporary);
    } catch (...) {
      Undo();
      throw;
    }
  }
  for (std::size_t I = 0; I < FStaged.size(); ++I) {
    if (::rename(FStaged[I].Temporary.c_str(), FStaged[I].Target.c_str()) != 0) {
      std::string Text = Failure("Unable to replace", FStaged[I].Target, errno);
      std::string Left = Undo();
      throw EInOutError(Left.empty() ? Text : Text + "." + Left);
    }
    Old[I].Replaced = true;
  }
  for (std::size_t I = 0; I < FStaged.size(); ++I) {
    if (!Old[I].Link.empty())
      ::unlink(Old[I].Link.c_str());
    // The rename itself reaches the disk with its folder.
    TFd Folder(::open(FolderOf(FStaged[I].Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Folder.Get() >= 0)
      ::fsync(Folder.Get());
  }
  FStaged.clear();
}

void SetPutBackRenameForTests(TRenameCall Rename) { PutBackRename = Rename ? Rename : ::rename; }

void ReplaceLocalFile(const std::string &Path, const std::string &Contents) {
  TFileReplacement Replacement;
  Replacement.Stage(Path, Contents.data(), Contents.size());
  Replacement.Commit();
}

void ReplaceLocalFile(const std::string &Path, const TLocalFile &Source,
                      const std::vector<TFileChange> &Changes) {
  TFileReplacement Replacement;
  Replacement.Stage(Path, Source, Changes);
  Replacement.Commit();
}

} // namespace kvx
