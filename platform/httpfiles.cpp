/*
 * Serves files to the HTTP server from folders registered under URL locations, keeping each
 * request inside its folder. HandleRequest maps a GET path to a registered folder and a relative
 * name. OpenServedFile checks the name, resolves symbolic links, makes sure the result lies inside
 * the folder and is a regular file, and opens it. SendServedFile then streams the open file as the
 * response body. The location table is shared across threads under one lock.
 */
#include "httpfiles.h"

#include <httplib.h>

#include "httpserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kvx {

namespace {

const char *const FileContentType = "application/octet-stream";
// Read and handed to the connection at a time.
const std::size_t SendChunk = 256 * 1024;

// Gives the value of a hexadecimal digit in either case, and -1 for any other character.
int HexDigit(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

// Never freed: the server thread may still ask while the process ends.
std::mutex &LocationsLock() {
  static auto *Lock = new std::mutex;
  return *Lock;
}
std::map<std::string, std::string> &Locations() {
  static auto *L = new std::map<std::string, std::string>;
  return *L;
}

// No NUL and no "." or ".." segment, whatever stands between the slashes.
bool PlainName(const std::string &Name) {
  if (Name.find('\0') != std::string::npos)
    return false;
  // Every segment is checked, empty ones included; because the loop runs while Start <= size, the
  // piece after a trailing slash is seen too. "a/../b" and "a/." fail, while "a//b" passes.
  std::size_t Start = 0;
  while (Start <= Name.size()) {
    std::size_t End = Name.find('/', Start);
    if (End == std::string::npos)
      End = Name.size();
    std::string Segment = Name.substr(Start, End - Start);
    if (Segment == "." || Segment == "..")
      return false;
    Start = End + 1;
  }
  return true;
}

// The path with every symbolic link resolved; false when it does not exist.
bool ResolvedPath(const std::string &Path, std::string &Resolved) {
  // realpath allocates its result with malloc, so free releases it when Real goes out of scope.
  std::unique_ptr<char, decltype(&std::free)> Real(::realpath(Path.c_str(), nullptr), &std::free);
  if (!Real)
    return false;
  Resolved = Real.get();
  return true;
}

bool Inside(const std::string &Folder, const std::string &Path) {
  // Path must lie strictly below Folder: "/srv/a" is inside "/srv", but "/srv" itself is not, and
  // neither is "/srvx/a", because the character after the prefix must be a slash.
  if (Folder == "/")
    return Path.size() > 1;
  return Path.size() > Folder.size() + 1 && Path.compare(0, Folder.size(), Folder) == 0 &&
         Path[Folder.size()] == '/';
}

} // namespace

std::string DecodeURL(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    // '+' becomes a space and %XX becomes its byte, so "a%2Fb+c" gives "a/b c"; a '%' that is not
    // followed by two hex digits is kept as it is.
    if (C == '+') {
      Out += ' ';
    } else if (C == '%' && I + 2 < Text.size() && HexDigit(Text[I + 1]) >= 0 &&
               HexDigit(Text[I + 2]) >= 0) {
      Out += static_cast<char>(HexDigit(Text[I + 1]) * 16 + HexDigit(Text[I + 2]));
      I += 2;
    } else {
      Out += C;
    }
  }
  return Out;
}

void RegisterFileLocation(const std::string &Location, const std::string &Folder) {
  std::lock_guard<std::mutex> Guard(LocationsLock());
  // Registering the same location again replaces its folder.
  Locations()[Location] = Folder;
}

std::string FileLocationFolder(const std::string &Location) {
  std::lock_guard<std::mutex> Guard(LocationsLock());
  auto Found = Locations().find(Location);
  // An unknown location gives an empty folder, which HandleRequest answers with 404.
  return Found == Locations().end() ? std::string() : Found->second;
}

TServedFile::~TServedFile() {
  if (FHandle >= 0)
    ::close(FHandle);
}

TServedFile::TServedFile(TServedFile &&Other) noexcept
    : FHandle(std::exchange(Other.FHandle, -1)), FSize(Other.FSize) {}

TServedFile &TServedFile::operator=(TServedFile &&Other) noexcept {
  if (this != &Other) {
    if (FHandle >= 0)
      ::close(FHandle);
    FHandle = std::exchange(Other.FHandle, -1);
    FSize = Other.FSize;
  }
  return *this;
}

TServedFileResult OpenServedFile(const std::string &Folder, const std::string &Name,
                                 TServedFile &File) {
  if (!PlainName(Name))
    return TServedFileResult::Refused;
  std::string RealFolder, RealPath;
  // Both paths are resolved before they are compared, so a name that leads through a symbolic link
  // out of the folder fails the Inside check and is refused.
  if (!ResolvedPath(Folder, RealFolder) || !ResolvedPath(Folder + "/" + Name, RealPath))
    return TServedFileResult::NotFound;
  if (!Inside(RealFolder, RealPath))
    return TServedFileResult::Refused;
  struct stat Info;
  if (::stat(RealPath.c_str(), &Info) != 0)
    return TServedFileResult::NotFound;
  if (!S_ISREG(Info.st_mode))
    return TServedFileResult::Refused;
  // Non-blocking, so that a FIFO put there since the check cannot hold the open.
  int Handle = ::open(RealPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (Handle < 0)
    return errno == ENOENT ? TServedFileResult::NotFound : TServedFileResult::Refused;
  TServedFile Opened;
  Opened.FHandle = Handle;
  // The file is checked again through the open handle, because the path may have been replaced
  // after stat; on refusal, Opened's destructor closes the handle.
  if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode))
    return TServedFileResult::Refused;
  Opened.FSize = static_cast<uint64_t>(Info.st_size);
  File = std::move(Opened);
  return TServedFileResult::Found;
}

void SendServedFile(httplib::Response &Response, TServedFile File) {
  Response.status = 200;
  if (File.Size() == 0) {
    Response.set_content("", FileContentType);
    return;
  }
  struct TSending {
    TServedFile File;
    std::vector<char> Buffer;
  };
  // Shared, so every copy of the provider below holds the same open file and buffer, and the file
  // closes with the last copy.
  auto Sending = std::make_shared<TSending>();
  const uint64_t Size = File.Size();
  Sending->File = std::move(File);
  Response.set_content_provider(
      static_cast<std::size_t>(Size), FileContentType,
      [Sending, Size](std::size_t Offset, std::size_t Length, httplib::DataSink &Sink) {
        // From the file to the connection inside the kernel where it can.
        if (std::optional<bool> Sent =
                THttpServer::SendFileBytes(Sink, Sending->File.Handle(), Offset, Length))
          return *Sent;
        // The buffer is sized once, on the first call that needs it, to at most 256 KiB: a 10 KiB
        // file gets a 10 KiB buffer.
        if (Sending->Buffer.empty())
          Sending->Buffer.resize(static_cast<std::size_t>(std::min<uint64_t>(Size, SendChunk)));
        std::size_t Want = std::min(Length, Sending->Buffer.size());
        ssize_t Got = ::pread(Sending->File.Handle(), Sending->Buffer.data(), Want,
                              static_cast<off_t>(Offset));
        // A file that shrank or failed under the answer ends the connection.
        if (Got <= 0)
          return false;
        return Sink.write(Sending->Buffer.data(), static_cast<std::size_t>(Got));
      });
}

TStaticFileModule::TStaticFileModule(std::string BaseURL) : BaseURL(std::move(BaseURL)) {}

void TStaticFileModule::HandleRequest(const std::string &Method, const std::string &Path,
                                      httplib::Response &Response) const {
  if (Method != "GET") {
    Response.status = 405;
    Response.set_header("Allow", "GET");
    return;
  }
  // BaseURL "files/" gives Prefix "/files/" and Location "files"; a request for "/files/a.bin"
  // then asks for "a.bin" in the folder registered as "files".
  const std::string Prefix = "/" + BaseURL;
  std::string Location = BaseURL;
  if (!Location.empty() && Location.back() == '/')
    Location.pop_back();
  const std::string Folder = FileLocationFolder(Location);
  if (Folder.empty() || Path.compare(0, Prefix.size(), Prefix) != 0) {
    Response.status = 404;
    return;
  }
  TServedFile File;
  switch (OpenServedFile(Folder, Path.substr(Prefix.size()), File)) {
  case TServedFileResult::Found:
    SendServedFile(Response, std::move(File));
    return;
  case TServedFileResult::NotFound:
    Response.status = 404;
    return;
  case TServedFileResult::Refused:
    Response.status = 403;
    return;
  }
}

} // namespace kvx
