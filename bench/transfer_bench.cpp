// File download and upload through the commands, against the same bytes moved
// over a plain POSIX socket in the same run, with the same loopback peer.
#include "bench.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "protocol/kvxprotocol.h"

namespace {

constexpr std::size_t FileSize = 64u << 20;
constexpr int Rounds = 5;
const char *const RemoteName = "c:\\exports\\bench.bin";

bool RecvAll(int H, void *Data, std::size_t N) {
  char *P = static_cast<char *>(Data);
  while (N > 0) {
    ssize_t Got = ::recv(H, P, N, 0);
    if (Got <= 0)
      return false;
    P += Got;
    N -= static_cast<std::size_t>(Got);
  }
  return true;
}

bool SendAll(int H, const void *Data, std::size_t N) {
  const char *P = static_cast<const char *>(Data);
  while (N > 0) {
    ssize_t Sent = ::send(H, P, N, MSG_NOSIGNAL);
    if (Sent <= 0)
      return false;
    P += Sent;
    N -= static_cast<std::size_t>(Sent);
  }
  return true;
}

uint32_t Le32(const unsigned char *B) {
  return uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
}

// Plays the controller for codes 7 and 8 on every connection it accepts, one
// at a time: the download reply is prepared once and sent with one send, the
// upload is drained in 1 MiB reads.
class TransferPeer {
public:
  explicit TransferPeer(const std::string &File) {
    FDownload.resize(4);
    uint32_t Size = static_cast<uint32_t>(File.size());
    for (int I = 0; I < 4; ++I)
      FDownload[I] = static_cast<char>((Size >> (8 * I)) & 0xFF);
    FDownload += File;
    FDownload.push_back('\0');

    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FListener, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0 ||
        ::listen(FListener, 4) < 0)
      throw std::runtime_error("bench peer cannot listen");
    socklen_t Len = sizeof A;
    ::getsockname(FListener, reinterpret_cast<sockaddr *>(&A), &Len);
    FPort = ntohs(A.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TransferPeer() {
    FStopping = true;
    ::shutdown(FListener, SHUT_RDWR);
    FThread.join();
    ::close(FListener);
  }
  uint16_t Port() const { return FPort; }
  uint64_t Uploaded() const { return FUploaded.load(); }

private:
  void Serve() {
    std::vector<char> Scratch(1 << 20);
    while (!FStopping) {
      int H = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (H < 0)
        return;
      int One = 1;
      ::setsockopt(H, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      for (;;) {
        unsigned char Head[4];
        if (!RecvAll(H, Head, 4))
          break;
        uint16_t Code = uint16_t(Head[0] | Head[1] << 8);
        std::size_t NameLength = Head[2] | Head[3] << 8;
        if (!RecvAll(H, Scratch.data(), NameLength))
          break;
        if (Code == KVXCMD_GET_FILE) {
          if (!SendAll(H, FDownload.data(), FDownload.size()))
            break;
        } else if (Code == KVXCMD_PUT_FILE) {
          unsigned char SizeBytes[4];
          if (!RecvAll(H, SizeBytes, 4))
            break;
          std::size_t Left = Le32(SizeBytes);
          bool Ok = true;
          while (Ok && Left > 0) {
            ssize_t Got = ::recv(H, Scratch.data(), std::min(Left, Scratch.size()), 0);
            Ok = Got > 0;
            if (Ok)
              Left -= static_cast<std::size_t>(Got);
          }
          FUploaded += Le32(SizeBytes) - Left;
          char Status = 0;
          if (!Ok || !SendAll(H, &Status, 1))
            break;
        } else {
          break;
        }
      }
      ::close(H);
    }
  }

  std::string FDownload;
  int FListener = -1;
  uint16_t FPort = 0;
  std::atomic<bool> FStopping{false};
  std::atomic<uint64_t> FUploaded{0};
  std::thread FThread;
};

int RawConnect(uint16_t Port) {
  int H = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Port);
  if (::connect(H, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0)
    throw std::runtime_error("raw connect failed");
  int One = 1;
  ::setsockopt(H, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  return H;
}

std::string RequestHead(uint16_t Code) {
  TRequest Request(Code);
  WriteSocketString(Request, RemoteName);
  return Request.Data();
}

TSocketPtr CommandConnect(uint16_t Port) {
  auto S = std::make_shared<kvx::TcpClient>();
  if (!S->Connect("127.0.0.1", std::to_string(Port), 2000))
    throw std::runtime_error("command connect failed");
  return S;
}

// Raw download: the same request, then receive into a buffer sized up front.
double RawDownload(uint16_t Port, const std::string &Expected) {
  int H = RawConnect(Port);
  std::string Head = RequestHead(KVXCMD_GET_FILE);
  std::string Data;
  double T = bench::Seconds([&] {
    SendAll(H, Head.data(), Head.size());
    unsigned char SizeBytes[4];
    RecvAll(H, SizeBytes, 4);
    Data.resize(Le32(SizeBytes));
    RecvAll(H, &Data[0], Data.size());
    char Status;
    RecvAll(H, &Status, 1);
  });
  ::close(H);
  if (Data != Expected)
    throw std::runtime_error("raw download corrupted");
  return T;
}

double CommandDownload(uint16_t Port, const std::string &Expected) {
  auto S = CommandConnect(Port);
  TKVXGetFileCommand C(S, RemoteName);
  double T = bench::Seconds([&] { C.Execute(); });
  if (!C.CommandResult() || C.Data != Expected)
    throw std::runtime_error("command download failed");
  return T;
}

double RawUpload(uint16_t Port, const std::string &File) {
  int H = RawConnect(Port);
  std::string Head = RequestHead(KVXCMD_PUT_FILE);
  uint32_t Size = static_cast<uint32_t>(File.size());
  for (int I = 0; I < 4; ++I)
    Head.push_back(static_cast<char>((Size >> (8 * I)) & 0xFF));
  char Status = 1;
  double T = bench::Seconds([&] {
    SendAll(H, Head.data(), Head.size());
    SendAll(H, File.data(), File.size());
    RecvAll(H, &Status, 1);
  });
  ::close(H);
  if (Status != 0)
    throw std::runtime_error("raw upload failed");
  return T;
}

// The transfer alone is timed, as for the raw socket; the copy that the
// command takes of the caller's bytes when it is built is timed apart.
double CommandUpload(uint16_t Port, const std::string &File, double &CopySeconds) {
  auto S = CommandConnect(Port);
  std::unique_ptr<TKVXPutFileCommand> C;
  CopySeconds = bench::Seconds([&] {
    C = std::make_unique<TKVXPutFileCommand>(S, RemoteName, File.data(),
                                             static_cast<uint32_t>(File.size()));
  });
  double T = bench::Seconds([&] { C->Execute(); });
  if (!C->CommandResult())
    throw std::runtime_error("command upload failed");
  return T;
}

double MBps(double Seconds) { return FileSize / Seconds / 1e6; }

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void Report(const char *What, const std::vector<double> &Raw, const std::vector<double> &Command) {
  double R = Median(Raw), C = Median(Command);
  std::printf("  %-9s raw %6.0f MB/s   command %6.0f MB/s   ratio %.2fx\n", What, MBps(R),
              MBps(C), R / C);
}

void Pass(TransferPeer &Peer, const std::string &File) {
  std::vector<double> Raw, Command, Copy;
  for (int I = 0; I < Rounds; ++I) {
    Raw.push_back(RawDownload(Peer.Port(), File));
    Command.push_back(CommandDownload(Peer.Port(), File));
  }
  Report("download", Raw, Command);
  Raw.clear();
  Command.clear();
  for (int I = 0; I < Rounds; ++I) {
    Raw.push_back(RawUpload(Peer.Port(), File));
    double CopySeconds = 0;
    Command.push_back(CommandUpload(Peer.Port(), File, CopySeconds));
    Copy.push_back(CopySeconds);
  }
  Report("upload", Raw, Command);
  std::printf("  (upload's own copy at construction: %.1f ms, %.0f MB/s)\n", Median(Copy) * 1e3,
              MBps(Median(Copy)));
}

void Run() {
  std::string File(FileSize, '\0');
  for (std::size_t I = 0; I < File.size(); ++I)
    File[I] = static_cast<char>((I * 2654435761u) >> 13);
  TransferPeer Peer(File);
  std::printf("%zu MiB over loopback, medians of %d interleaved rounds (MB = 10^6 bytes)\n",
              FileSize >> 20, Rounds);
  // Default malloc hands every 64 MiB buffer out as fresh pages; on a VM whose
  // host backs guest memory lazily their first touch dominates both sides.
  std::printf("fresh pages for every buffer (default malloc):\n");
  Pass(Peer, File);
  // Freed memory kept in the heap: the steady state of a long-running program.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  std::printf("reused heap pages:\n");
  Pass(Peer, File);
  if (Peer.Uploaded() != uint64_t(4) * Rounds * FileSize)
    std::printf("upload byte count mismatch: %llu\n",
                static_cast<unsigned long long>(Peer.Uploaded()));
}

bench::Register TransferBench("transfer", Run);

} // namespace
