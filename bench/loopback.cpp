#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

bool SendAll(int Handle, const void *Data, std::size_t Length) {
  const char *P = static_cast<const char *>(Data);
  while (Length > 0) {
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
    ssize_t Sent = ::send(Handle, P, Length, MSG_NOSIGNAL);
    // A partial send just advances the pointer, while zero or an error ends the whole call with
    // false.
    if (Sent <= 0)
      return false;
    P += Sent;
    Length -= static_cast<std::size_t>(Sent);
  }
  return true;
}

bool RecvAll(int Handle, void *Data, std::size_t Length) {
  char *P = static_cast<char *>(Data);
  while (Length > 0) {
    ssize_t Got = ::recv(Handle, P, Length, 0);
    // A return of 0 means the peer closed, so a serve loop built on RecvAll ends when its client
    // goes.
    if (Got <= 0)
      return false;
    P += Got;
    Length -= static_cast<std::size_t>(Got);
  }
  return true;
}

sockaddr_in Loopback(uint16_t Port) {
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Port);
  return A;
}

uint16_t FreeLoopbackPort(int Type) {
  int S = ::socket(AF_INET, Type | SOCK_CLOEXEC, 0);
  sockaddr_in A = Loopback(0);
  socklen_t Length = sizeof A;
  // Port 0 lets the kernel pick, and getsockname reads the chosen port back. It is free only until
  // another socket takes it after the close below.
  bool Bound = S >= 0 && ::bind(S, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0 &&
               ::getsockname(S, reinterpret_cast<sockaddr *>(&A), &Length) == 0;
  if (S >= 0)
    ::close(S);
  if (!Bound)
    throw std::runtime_error("bench: no free port");
  return ntohs(A.sin_port);
}

namespace {

void NoDelay(int Handle) {
  int One = 1;
  ::setsockopt(Handle, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
}

} // namespace

LoopbackClient::LoopbackClient(uint16_t Port)
    : FHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in A = Loopback(Port);
  if (FHandle < 0 || ::connect(FHandle, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0) {
    if (FHandle >= 0)
      ::close(FHandle);
    throw std::runtime_error("bench: cannot connect to the loopback peer");
  }
  NoDelay(FHandle);
}

LoopbackClient::~LoopbackClient() { ::close(FHandle); }

LoopbackPeer::LoopbackPeer(std::function<void(int Handle)> Serve) : FServe(std::move(Serve)) {
  FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A = Loopback(0);
  socklen_t Length = sizeof A;
  if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0 ||
      ::listen(FListener, 8) < 0 ||
      ::getsockname(FListener, reinterpret_cast<sockaddr *>(&A), &Length) < 0)
    throw std::runtime_error("bench: the loopback peer cannot listen");
  FPort = ntohs(A.sin_port);
  FAcceptor = std::thread([this] { Accept(); });
}

LoopbackPeer::~LoopbackPeer() {
  // Wakes the acceptor, then every connection thread a client left open.
  ::shutdown(FListener, SHUT_RDWR);
  // Only the acceptor appends to FHandles and FConnections, so they are read only after it has
  // ended.
  FAcceptor.join();
  for (int H : FHandles)
    ::shutdown(H, SHUT_RDWR);
  for (auto &T : FConnections)
    T.join();
  // Descriptors close only after every serve thread is joined, so none reads a closed or reused
  // handle.
  for (int H : FHandles)
    ::close(H);
  ::close(FListener);
}

void LoopbackPeer::Accept() {
  for (;;) {
    int H = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    // Any accept error ends the loop, including the one the destructor causes.
    if (H < 0)
      return;
    NoDelay(H);
    FHandles.push_back(H);
    FConnections.emplace_back([this, H] { FServe(H); });
  }
}

} // namespace bench
