// Files served over HTTP from a folder: request targets decoded once, names
// that could leave the folder refused, regular files only, bytes streamed as
// the client takes them. Folders are registered under a location name.
#pragma once

#include <cstdint>
#include <string>

namespace httplib {
struct Response;
}

namespace kvx {

// Percent escapes (two hex digits) and "+" for a blank; anything else,
// including a malformed escape, is kept as it is.
std::string DecodeURL(const std::string &Text);

// Location names and their folders, read by the server thread and changed by
// the GUI thread: a request sees the old folder or the new one, whole.
void RegisterFileLocation(const std::string &Location, const std::string &Folder);
// Empty while none is registered.
std::string FileLocationFolder(const std::string &Location);

enum class TServedFileResult { Found, NotFound, Refused };

// A regular file opened for serving.
class TServedFile {
public:
  TServedFile() = default;
  ~TServedFile();
  TServedFile(TServedFile &&Other) noexcept;
  TServedFile &operator=(TServedFile &&Other) noexcept;
  TServedFile(const TServedFile &) = delete;
  TServedFile &operator=(const TServedFile &) = delete;

  int Handle() const { return FHandle; }
  uint64_t Size() const { return FSize; }

private:
  friend TServedFileResult OpenServedFile(const std::string &, const std::string &, TServedFile &);
  int FHandle = -1;
  uint64_t FSize = 0;
};

// Opens Folder + "/" + Name. Refused: Name has a NUL or a "." or ".." segment,
// resolves (symbolic links followed) outside Folder, or is not a regular file
// (a FIFO or a device would hold the server thread).
TServedFileResult OpenServedFile(const std::string &Folder, const std::string &Name,
                                 TServedFile &File);

// Answers 200 with the file's bytes: on a connection of THttpServer handed
// from the file by the kernel (sendfile), elsewhere read piece by piece while
// they are sent.
void SendServedFile(httplib::Response &Response, TServedFile File);

// Serves the folder registered for the location named by BaseURL ("files/"
// serves location "files") to GET requests for "/" + BaseURL + a file name.
class TStaticFileModule {
public:
  explicit TStaticFileModule(std::string BaseURL);
  // Path is the request's decoded path, without its query.
  void HandleRequest(const std::string &Method, const std::string &Path,
                     httplib::Response &Response) const;
  const std::string BaseURL;
};

} // namespace kvx
