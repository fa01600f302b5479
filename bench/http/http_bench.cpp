// A 100 MiB file fetched with one GET from the toolkit's file server (the
// request path the firmware update serves its folder through) against the
// same file from `python3 -m http.server` and, when it is installed, nginx
// (sendfile on), all on 127.0.0.1 and read by the same minimal client.
#include "../bench.h"
#include "../loopback.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <glibmm.h>
#include <httplib.h>

#include "app/main.h"
#include "platform/httpfiles.h"

namespace {

// The file is 100 MiB, sent in a single GET per sample.
constexpr std::size_t FileSize = 100u << 20;
constexpr int WarmUp = 1;
constexpr int Count = 9;
// At least python's throughput, and 0.9 of nginx's.
constexpr double PythonAim = 1;
constexpr double NginxAim = 1 / 0.9;

// Returns a connected loopback socket, or -1. On a failed connect the socket is closed, so
// OtherServer's repeated probes leak no descriptors.
int Connect(uint16_t Port) {
  int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A = bench::Loopback(Port);
  if (S >= 0 && ::connect(S, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0)
    return S;
  if (S >= 0)
    ::close(S);
  return -1;
}

// The client of every server: one GET, the answer read until the server
// closes, its body counted and the status checked.
double Get(uint16_t Port, const std::string &Path) {
  // The buffer, head and counters live outside the timed lambda, so only the request and the reads
  // are measured.
  std::vector<char> Buffer(1u << 20);
  std::string Head;
  uint64_t Body = 0;
  bool Ok = false;
  double T = bench::Seconds([&] {
    int S = Connect(Port);
    // If the connection fails, Ok stays false and the check below throws.
    if (S < 0)
      return;
    // "Connection: close" makes the server end the connection after the body. The read loop
    // detects the end this way instead of parsing Content-Length or chunked encoding.
    std::string Request =
        "GET " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(S, Request.data(), Request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(Request.size())) {
      bool InHead = true;
      for (;;) {
        // recv returns 0 when the server closes and a negative value on error; either ends the
        // read.
        ssize_t N = ::recv(S, Buffer.data(), Buffer.size(), 0);
        if (N <= 0)
          break;
        if (InHead) {
          // The head may arrive split over several reads, so it is gathered until the blank line.
          // Any bytes after that line in the same read are body. Example: a 120-byte first read
          // whose "\r\n\r\n" starts at 96 counts 120 − 96 − 4 = 20 body bytes.
          Head.append(Buffer.data(), static_cast<std::size_t>(N));
          std::size_t End = Head.find("\r\n\r\n");
          if (End != std::string::npos) {
            Body = Head.size() - End - 4;
            Head.resize(End);
            InHead = false;
          }
        } else {
          Body += static_cast<uint64_t>(N);
        }
      }
      // The status check accepts either HTTP/1.1 or HTTP/1.0, since the servers compared may
      // answer in either version.
      Ok = Head.compare(0, 12, "HTTP/1.1 200") == 0 || Head.compare(0, 12, "HTTP/1.0 200") == 0;
    }
    ::close(S);
  });
  // The check runs after the timing, so it adds nothing to the measured seconds. A short body or a
  // non-200 status throws with the byte count and the status line.
  if (!Ok || Body != FileSize)
    throw std::runtime_error("GET " + Path + " on port " + std::to_string(Port) + " got " +
                             std::to_string(Body) + " bytes: " + Head.substr(0, Head.find('\r')));
  return T;
}

// A server program of another maker, running while this lives.
class OtherServer {
public:
  // The child is not reaped automatically, so Stop can kill it and wait for it. The port is then
  // probed up to 200 times, 50 ms apart, about 10 s in all. A destructor does not run when a
  // constructor throws, so Stop is called explicitly before throwing.
  OtherServer(const std::vector<std::string> &Arguments, uint16_t Port) : FPort(Port) {
    Glib::spawn_async("", Arguments,
                      Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD |
                          Glib::SPAWN_STDOUT_TO_DEV_NULL | Glib::SPAWN_STDERR_TO_DEV_NULL,
                      Glib::SlotSpawnChildSetup(), &FPid);
    for (int I = 0; I < 200; ++I) {
      int S = Connect(Port);
      if (S >= 0) {
        ::close(S);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    throw std::runtime_error("bench: " + Arguments[0] + " did not start listening");
  }
  ~OtherServer() { Stop(); }
  OtherServer(const OtherServer &) = delete;
  OtherServer &operator=(const OtherServer &) = delete;
  uint16_t Port() const { return FPort; }

private:
  // An FPid of 0 means nothing is running. Resetting it makes a second Stop a no-op.
  void Stop() {
    if (FPid <= 0)
      return;
    ::kill(FPid, SIGTERM);
    int Status;
    ::waitpid(FPid, &Status, 0);
    Glib::spawn_close_pid(FPid);
    FPid = 0;
  }
  Glib::Pid FPid = 0;
  uint16_t FPort;
};

std::string NginxProgram() {
  // The usual sbin paths are tried before PATH, which may not include sbin. The result is empty
  // when nginx is found nowhere.
  for (const char *P : {"/usr/sbin/nginx", "/usr/local/sbin/nginx"})
    if (::access(P, X_OK) == 0)
      return P;
  return Glib::find_program_in_path("nginx");
}

// nginx as Debian configures it to serve files (sendfile, tcp_nopush), one
// worker, everything of its own under Prefix.
std::vector<std::string> NginxArguments(const std::string &Program, const std::string &Prefix,
                                        const std::string &Root, uint16_t Port) {
  ::mkdir((Prefix + "/logs").c_str(), 0755);
  // Every file nginx writes (its pid, error log and temporary folders) is put under Prefix, so
  // nothing lands outside the temporary folder. "daemon off" keeps nginx as the spawned process,
  // so the SIGTERM in Stop reaches it.
  std::ofstream(Prefix + "/nginx.conf")
      << "daemon off;\nworker_processes 1;\npid " << Prefix << "/nginx.pid;\n"
      << "error_log " << Prefix << "/logs/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
      << "  default_type application/octet-stream;\n"
      << "  client_body_temp_path " << Prefix << "/body;\n  proxy_temp_path " << Prefix
      << "/proxy;\n  fastcgi_temp_path " << Prefix << "/fastcgi;\n  uwsgi_temp_path " << Prefix
      << "/uwsgi;\n  scgi_temp_path " << Prefix << "/scgi;\n"
      << "  server { listen 127.0.0.1:" << Port << "; root " << Root << "; }\n}\n";
  // -p sets the prefix and -c names the configuration just written.
  return {Program, "-p", Prefix, "-c", Prefix + "/nginx.conf"};
}

void Run() {
  std::string Base = Glib::get_tmp_dir() + "/kvxhttpbenchXXXXXX";
  std::vector<char> Template(Base.begin(), Base.end());
  Template.push_back('\0');
  if (!::mkdtemp(Template.data()))
    throw std::runtime_error("bench: cannot make a temporary folder");
  const std::string Folder = Template.data();
  // nginx's worker runs as another user and must read the file.
  ::chmod(Folder.c_str(), 0755);
  const std::string Root = Folder + "/files";
  ::mkdir(Root.c_str(), 0755);
  {
    // The bytes are a formula of the index, so the file is the same in every run. The block scope
    // frees the 100 MiB buffer before any server starts.
    std::string Bytes(FileSize, '\0');
    for (std::size_t I = 0; I < Bytes.size(); ++I)
      Bytes[I] = static_cast<char>((I * 2654435761u) >> 13);
    std::ofstream(Root + "/update.bin", std::ios::binary) << Bytes;
  }

  // The toolkit's server as the main window runs it: every GET decoded and
  // handed to the file module of the location "files".
  kvx::RegisterFileLocation("files", Root);
  // The module serves request paths under "files/", the location just registered for Root, so the
  // toolkit's URL is /files/update.bin.
  kvx::TStaticFileModule Module("files/");
  TWebserverThread Toolkit(
      [&](const httplib::Request &Request, httplib::Response &Response) {
        const std::string &Target = Request.target;
        // The query string is cut off before decoding, so "?..." never becomes part of the file
        // path.
        Module.HandleRequest(Request.method,
                             kvx::DecodeURL(Target.substr(0, Target.find('?'))), Response);
      },
      0);
  // The server was given port 0, and the port it actually listens on is read back through Port().
  if (!Toolkit.Listening())
    throw std::runtime_error("bench: the toolkit's server does not listen");
  auto ToolkitGet = [&] { return Get(static_cast<uint16_t>(Toolkit.Port()), "/files/update.bin"); };

  std::printf("  %zu MiB (MB = 10^6 bytes), one GET a sample, %d pairs after %d warm-up pair;\n"
              "  aim: at least python's throughput (cost <= %.2f) and 0.9 of nginx's (cost <= "
              "%.2f).\n",
              FileSize >> 20, Count, WarmUp, PythonAim, NginxAim);
  const double MB = FileSize / 1e6;
  {
    uint16_t Port = bench::FreeLoopbackPort(SOCK_STREAM);
    OtherServer Python({"python3", "-m", "http.server", std::to_string(Port), "--bind",
                        "127.0.0.1", "--directory", Root},
                       Port);
    bench::Report("vs python3 -m http.server",
                  bench::RunPairs([&] { return Get(Port, "/update.bin"); }, ToolkitGet, WarmUp,
                                  Count),
                  PythonAim, "MB/s", MB);
  }
  std::string Nginx = NginxProgram();
  if (Nginx.empty()) {
    std::printf("  vs nginx: skipped, nginx is not installed\n");
  } else {
    uint16_t Port = bench::FreeLoopbackPort(SOCK_STREAM);
    // Folder is also nginx's prefix, so its configuration, logs and temporary folders are removed
    // together with the test file at the end.
    OtherServer Server(NginxArguments(Nginx, Folder, Root, Port), Port);
    bench::Report("vs nginx (sendfile on)",
                  bench::RunPairs([&] { return Get(Port, "/update.bin"); }, ToolkitGet, WarmUp,
                                  Count),
                  NginxAim, "MB/s", MB);
  }
  // This runs only when every report has succeeded. A throw earlier leaves the folder behind.
  std::filesystem::remove_all(Folder);
}

bench::Register HttpGet("http: GET of a 100 MiB file from the toolkit's file server vs python3 "
                        "-m http.server and nginx on the same file",
                        Run);

} // namespace
