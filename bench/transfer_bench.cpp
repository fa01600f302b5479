// A 64 MiB file downloaded and uploaded through the commands, against the same
// bytes moved over a plain socket into and out of plain memory, both with the
// same minimal peer. Everything the caller pays is inside the timing: the
// command's construction, its buffers and any copy of the caller's bytes.
#include "bench.h"
#include "loopback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "protocol/kvxprotocol.h"

namespace {

constexpr std::size_t FileSize = 64u << 20;
constexpr int WarmUp = 1;
constexpr int Count = 8;
// Throughput at least 0.9 of the limit's.
constexpr double Aim = 1 / 0.9;
const char *const RemoteName = "c:\\exports\\bench.bin";

uint32_t Le32(const unsigned char *B) {
  return uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
}

std::string RequestHead(uint16_t Code) {
  TRequest Request(Code);
  WriteSocketString(Request, RemoteName);
  return Request.Data();
}

// Plays the controller for codes 7 and 8 as cheaply as it can: the download
// reply is prepared once and sent with one send, an upload is drained in 1 MiB
// reads into the same scratch memory.
class TransferPeer {
public:
  explicit TransferPeer(const std::string &File)
      : FDownload(DownloadReply(File)), FPeer([this](int H) { Serve(H); }) {}
  uint16_t Port() const { return FPeer.Port(); }
  std::string PortText() const { return FPeer.PortText(); }

private:
  static std::string DownloadReply(const std::string &File) {
    std::string Reply;
    for (int I = 0; I < 4; ++I)
      Reply.push_back(static_cast<char>((File.size() >> (8 * I)) & 0xFF));
    return Reply + File + '\0';
  }

  void Serve(int H) {
    std::vector<char> Scratch(1 << 20);
    for (;;) {
      unsigned char Head[4];
      if (!bench::RecvAll(H, Head, 4))
        return;
      uint16_t Code = uint16_t(Head[0] | Head[1] << 8);
      std::size_t NameLength = Head[2] | Head[3] << 8;
      if (!bench::RecvAll(H, Scratch.data(), NameLength))
        return;
      if (Code == KVXCMD_GET_FILE) {
        if (!bench::SendAll(H, FDownload.data(), FDownload.size()))
          return;
      } else if (Code == KVXCMD_PUT_FILE) {
        unsigned char SizeBytes[4];
        if (!bench::RecvAll(H, SizeBytes, 4))
          return;
        std::size_t Left = Le32(SizeBytes);
        while (Left > 0) {
          ssize_t Got = ::recv(H, Scratch.data(), std::min(Left, Scratch.size()), 0);
          if (Got <= 0)
            return;
          Left -= static_cast<std::size_t>(Got);
        }
        const char Status = 0;
        if (!bench::SendAll(H, &Status, 1))
          return;
      } else {
        return;
      }
    }
  }

  std::string FDownload;
  bench::LoopbackPeer FPeer; // last: its threads use the members above
};

struct Connections {
  int Raw; // the limit's
  TSocketPtr Command;
};

// Limit: the request, then the bytes received straight into a block of the
// announced size.
double RawDownload(int H, const std::string &Expected) {
  const std::string Head = RequestHead(KVXCMD_GET_FILE);
  char *Data = nullptr;
  std::size_t Size = 0;
  char Status = 1;
  double T = bench::Seconds([&] {
    unsigned char SizeBytes[4];
    if (!bench::SendAll(H, Head.data(), Head.size()) || !bench::RecvAll(H, SizeBytes, 4))
      return;
    Size = Le32(SizeBytes);
    Data = static_cast<char *>(std::malloc(Size));
    if (Data && bench::RecvAll(H, Data, Size))
      bench::RecvAll(H, &Status, 1);
  });
  bool Same = Data && Status == 0 && Size == Expected.size() &&
              std::memcmp(Data, Expected.data(), Size) == 0;
  std::free(Data);
  if (!Same)
    throw std::runtime_error("raw download failed");
  return T;
}

double CommandDownload(const TSocketPtr &Socket, const std::string &Expected) {
  std::unique_ptr<TKVXGetFileCommand> C;
  double T = bench::Seconds([&] {
    C = std::make_unique<TKVXGetFileCommand>(Socket, RemoteName);
    C->Execute();
  });
  if (!C->CommandResult() || C->Data != Expected)
    throw std::runtime_error("command download failed");
  return T;
}

// Limit: the request head with the size, then the caller's bytes as they are.
double RawUpload(int H, const std::string &Bytes) {
  std::string Head = RequestHead(KVXCMD_PUT_FILE);
  for (int I = 0; I < 4; ++I)
    Head.push_back(static_cast<char>((Bytes.size() >> (8 * I)) & 0xFF));
  char Status = 1;
  double T = bench::Seconds([&] {
    if (bench::SendAll(H, Head.data(), Head.size()) &&
        bench::SendAll(H, Bytes.data(), Bytes.size()))
      bench::RecvAll(H, &Status, 1);
  });
  if (Status != 0)
    throw std::runtime_error("raw upload failed");
  return T;
}

// Moved: a caller that built the bytes for the upload (an editor's text)
// hands them over. The caller's block is made before the timing, on both sides.
double MovedUpload(const TSocketPtr &Socket, const std::string &File) {
  std::string Bytes = File;
  std::unique_ptr<TKVXPutFileCommand> C;
  double T = bench::Seconds([&] {
    C = std::make_unique<TKVXPutFileCommand>(Socket, RemoteName, std::move(Bytes));
    C->Execute();
  });
  if (!C->CommandResult() || C->Result() != 0)
    throw std::runtime_error("moved upload failed");
  return T;
}

double RawUploadOfOwnBlock(int H, const std::string &File) {
  std::string Bytes = File;
  return RawUpload(H, Bytes);
}

// Copied: a caller that keeps its bytes; the command's copy is timed.
double CopiedUpload(const TSocketPtr &Socket, const std::string &File) {
  std::unique_ptr<TKVXPutFileCommand> C;
  double T = bench::Seconds([&] {
    C = std::make_unique<TKVXPutFileCommand>(Socket, RemoteName, File.data(),
                                             static_cast<uint32_t>(File.size()));
    C->Execute();
  });
  if (!C->CommandResult() || C->Result() != 0)
    throw std::runtime_error("copied upload failed");
  return T;
}

void Pass(const Connections &Link, const std::string &File) {
  const double MB = FileSize / 1e6;
  bench::Report("download",
                bench::RunPairs([&] { return RawDownload(Link.Raw, File); },
                                [&] { return CommandDownload(Link.Command, File); }, WarmUp,
                                Count),
                Aim, "MB/s", MB);
  bench::Report("upload, bytes moved in",
                bench::RunPairs([&] { return RawUploadOfOwnBlock(Link.Raw, File); },
                                [&] { return MovedUpload(Link.Command, File); }, WarmUp, Count),
                Aim, "MB/s", MB);
  bench::Report("upload, bytes copied in",
                bench::RunPairs([&] { return RawUpload(Link.Raw, File); },
                                [&] { return CopiedUpload(Link.Command, File); }, WarmUp, Count),
                0, "MB/s", MB);
}

void Run() {
  std::string File(FileSize, '\0');
  for (std::size_t I = 0; I < File.size(); ++I)
    File[I] = static_cast<char>((I * 2654435761u) >> 13);
  TransferPeer Peer(File);
  bench::LoopbackClient Raw(Peer.Port());
  Connections Link;
  Link.Raw = Raw.Handle();
  Link.Command = std::make_shared<kvx::TcpClient>();
  if (!Link.Command->Connect("127.0.0.1", Peer.PortText(), 2000))
    throw std::runtime_error("command connect failed");

  std::printf("  %zu MiB over loopback (MB = 10^6 bytes), %d pairs after %d warm-up pair;\n"
              "  aim: throughput at least 0.9 of the limit's, a cost of at most 1/0.9 = %.2f.\n"
              "  An upload's bytes are moved in by a caller that hands its block over, or\n"
              "  copied in for one that keeps it (no aim: the price of keeping it).\n",
              FileSize >> 20, Count, WarmUp, Aim);
  // Default malloc hands every large block out as fresh pages; on a VM whose
  // host backs guest memory lazily their first touch dominates both sides.
  std::printf(" fresh pages for every block (default malloc):\n");
  Pass(Link, File);
  // Freed memory kept in the heap: the steady state of a long-running program.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  std::printf(" reused heap pages:\n");
  Pass(Link, File);
}

bench::Register TransferBench("transfer: 64 MiB download and upload through the commands vs a "
                              "plain socket, both against a minimal peer",
                              Run);

} // namespace
