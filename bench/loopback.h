// Plain POSIX sockets on 127.0.0.1 for the benchmarks' limits: the least a
// client and a controller can do to move the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct sockaddr_in;

namespace bench {

// 127.0.0.1 at Port.
sockaddr_in Loopback(uint16_t Port);
// A port of 127.0.0.1 free for a socket of Type (SOCK_STREAM, SOCK_DGRAM) now.
uint16_t FreeLoopbackPort(int Type);

bool SendAll(int Handle, const void *Data, std::size_t Length);
bool RecvAll(int Handle, void *Data, std::size_t Length);
// A client connection to 127.0.0.1 with Nagle off, as the toolkit's own.
class LoopbackClient {
public:
  explicit LoopbackClient(uint16_t Port);
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient &) = delete;
  LoopbackClient &operator=(const LoopbackClient &) = delete;
  int Handle() const { return FHandle; }

private:
  int FHandle;
};

// A listener that serves each accepted connection on a thread of its own
// until the client closes it or the listener goes.
class LoopbackPeer {
public:
  explicit LoopbackPeer(std::function<void(int Handle)> Serve);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer &) = delete;
  LoopbackPeer &operator=(const LoopbackPeer &) = delete;

  uint16_t Port() const { return FPort; }
  std::string PortText() const { return std::to_string(FPort); }

private:
  void Accept();

  std::function<void(int)> FServe;
  int FListener = -1;
  uint16_t FPort = 0;
  std::thread FAcceptor;
  std::vector<int> FHandles;
  std::vector<std::thread> FConnections;
};

} // namespace bench
