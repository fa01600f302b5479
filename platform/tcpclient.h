// TCP client connection to a controller: blocking sends, receives bounded by
// time-outs that restart whenever data arrives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct addrinfo;

namespace kvx {

class TcpClient {
public:
  // Last error after a receive that ran out of time, as the protocol layer expects it.
  static constexpr int TimeoutError = 110;

  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient &) = delete;
  TcpClient &operator=(const TcpClient &) = delete;

  // Resolves Host and connects to Port (decimal text), both within TimeoutMs.
  // On failure LastError() and ErrorText() say why; a port that is not a
  // number fails with EINVAL.
  bool Connect(const std::string &Host, const std::string &Port, int TimeoutMs);

  // The name lookup, getaddrinfo unless a test stands in a slow one (null
  // puts getaddrinfo back).
  using TResolver = int (*)(const char *, const char *, const ::addrinfo *, ::addrinfo **);
  static void SetResolverForTests(TResolver Lookup);

  // Takes over an already connected stream socket (a socket pair in the fuzzer).
  void Adopt(int Handle);

  // Sends the whole block; false when the connection is gone.
  bool SendBuffer(const void *Data, std::size_t Length);

  // Receives exactly Length bytes. Each wait for more data is bounded by TimeoutMs
  // and starts again when data arrives. Returns how many bytes arrived.
  std::size_t RecvBufferEx(void *Data, std::size_t Length, int TimeoutMs);
  // Receives what arrives of up to Length bytes within one wait of at most
  // TimeoutMs (none when bytes are already buffered). Returns how many bytes
  // arrived; 0 when the wait ran out or the connection failed.
  std::size_t RecvSome(void *Data, std::size_t Length, int TimeoutMs);

  int LastError() const { return FLastError; }
  std::string ErrorText() const;

  // Closes the connection; safe to call more than once.
  void CloseSocket();
  // True until a connection is made and again once CloseSocket ran; readable
  // from any thread.
  bool Closed() const { return FClosed.load(); }

  // After a failed reply read the byte stream is out of step with the requests:
  // the rest of that reply may still arrive. Such a connection carries no further
  // commands.
  void MarkUnusable() { FUnusable.store(true); }
  bool Unusable() const { return FUnusable.load(); }

private:
  // Receives up to Length bytes within one wait of at most TimeoutMs; 0 on
  // time-out or error, with LastError set.
  std::size_t Receive(char *Data, std::size_t Length, int TimeoutMs);
  // Waits up to TimeoutMs and refills the receive buffer; false on time-out or error.
  bool Fill(int TimeoutMs);
  std::size_t TakeBuffered(char *Data, std::size_t Length);

  int FHandle = -1;
  // Replies come as many small fields: one receive serves many reads.
  static constexpr std::size_t BufferSize = 65536;
  std::unique_ptr<char[]> FBuffer{new char[BufferSize]};
  std::size_t FBegin = 0, FEnd = 0;
  int FLastError = 0;
  int FReceiveTimeoutMs = -1; // as set on the socket; -1 not yet set
  std::atomic<bool> FClosed{true};
  std::atomic<bool> FUnusable{false};
};

using TcpClientPtr = std::shared_ptr<TcpClient>;

// Parses a decimal port text (1..65535); false for anything else.
bool ParsePort(const std::string &Text, uint16_t &Port);

} // namespace kvx
