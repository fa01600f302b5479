/*
 * A blocking TCP client over POSIX sockets. Connect checks the port, then resolves the host and
 * connects to it within one deadline. A numeric address resolves at once and a name is looked up
 * on a detached thread, and then each address is tried with a non-blocking connect bounded by the
 * time left. Adopt takes over an already open handle instead. Sends loop until all bytes are
 * written, and receives drain an internal buffer (FBegin..FEnd in FBuffer) that Fill refills with
 * one recv bounded by SO_RCVTIMEO. Failures leave their cause in FLastError for ErrorText, with
 * TimeoutError marking an expired time limit.
 */
#include "tcpclient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kvx {

// Accepts one to five decimal digits worth 1 to 65535: "65536" passes the length check but fails
// the range check, and "0", "" or "+80" are refused.
bool ParsePort(const std::string &Text, uint16_t &Port) {
  if (Text.empty() || Text.size() > 5)
    return false;
  unsigned long Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9')
      return false;
    Value = Value * 10 + static_cast<unsigned long>(C - '0');
  }
  if (Value == 0 || Value > 65535)
    return false;
  Port = static_cast<uint16_t>(Value);
  return true;
}

TcpClient::~TcpClient() { CloseSocket(); }

namespace {

// Retries poll after a signal with the same time-out; returns 0 on time-out, negative on error,
// positive when the event is ready.
int WaitFor(int Handle, short Events, int TimeoutMs) {
  pollfd P{Handle, Events, 0};
  for (;;) {
    int R = ::poll(&P, 1, TimeoutMs);
    if (R < 0 && errno == EINTR)
      continue;
    return R;
  }
}

// The socket connects in non-blocking mode so the wait can be bounded. On success the original
// flags come back and TCP_NODELAY is set, and on failure the handle is closed and Error holds the
// cause.
int ConnectOne(const addrinfo *A, int TimeoutMs, int &Error) {
  int H = ::socket(A->ai_family, A->ai_socktype | SOCK_CLOEXEC, A->ai_protocol);
  if (H < 0) {
    Error = errno;
    return -1;
  }
  int Flags = ::fcntl(H, F_GETFL, 0);
  ::fcntl(H, F_SETFL, Flags | O_NONBLOCK);
  int R = ::connect(H, A->ai_addr, A->ai_addrlen);
  if (R < 0 && errno == EINPROGRESS) {
    int W = WaitFor(H, POLLOUT, TimeoutMs);
    if (W == 0) {
      Error = TcpClient::TimeoutError;
      ::close(H);
      return -1;
    }
    int SoError = 0;
    socklen_t Len = sizeof SoError;
    ::getsockopt(H, SOL_SOCKET, SO_ERROR, &SoError, &Len);
    // Connected only when poll reported readiness and SO_ERROR is 0; a poll failure keeps poll's
    // errno unless the socket holds its own error.
    R = SoError == 0 && W > 0 ? 0 : -1;
    errno = SoError ? SoError : errno;
  }
  if (R < 0) {
    Error = errno;
    ::close(H);
    return -1;
  }
  ::fcntl(H, F_SETFL, Flags);
  int One = 1;
  ::setsockopt(H, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  return H;
}

// The system's resolver cannot be given a deadline: it runs on a thread of
// its own, which is left to finish by itself when the deadline passes first.
struct TLookup {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  // Set under the lock by a caller that stopped waiting, so the late thread frees its result
  // itself.
  bool Abandoned = false;
  addrinfo *List = nullptr;
};

// Tests replace it through SetResolverForTests; each lookup thread copies the value current when
// it starts.
TcpClient::TResolver Resolver = &::getaddrinfo;

addrinfo *Resolve(const std::string &Host, const std::string &Port,
                  std::chrono::steady_clock::time_point Deadline) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST makes this first pass succeed only for a literal address, without any name
  // lookup.
  Hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
  addrinfo *List = nullptr;
  // An address needs no lookup.
  if (::getaddrinfo(Host.c_str(), Port.c_str(), &Hints, &List) == 0)
    return List;
  Hints.ai_flags = AI_NUMERICSERV;
  auto L = std::make_shared<TLookup>();
  TcpClient::TResolver Lookup = Resolver;
  // The thread holds copies of the host, port and hints and shares only L, so nothing of the
  // caller's is used after Resolve returns.
  std::thread([L, Lookup, Host, Port, Hints] {
    addrinfo *Found = nullptr;
    if (Lookup(Host.c_str(), Port.c_str(), &Hints, &Found) != 0)
      Found = nullptr;
    std::lock_guard<std::mutex> Guard(L->Lock);
    if (L->Abandoned) {
      if (Found)
        ::freeaddrinfo(Found);
    } else {
      L->List = Found;
    }
    L->Finished = true;
    L->Done.notify_one();
  }).detach();
  std::unique_lock<std::mutex> Guard(L->Lock);
  // Finished is set under the lock, so a thread not yet finished here is sure to see Abandoned and
  // free its own list.
  if (!L->Done.wait_until(Guard, Deadline, [&] { return L->Finished; })) {
    L->Abandoned = true;
    return nullptr;
  }
  return L->List;
}

} // namespace

void TcpClient::SetResolverForTests(TResolver Lookup) { Resolver = Lookup ? Lookup : &::getaddrinfo; }

bool TcpClient::Connect(const std::string &Host, const std::string &Port, int TimeoutMs) {
  CloseSocket();
  uint16_t PortNumber = 0;
  if (!ParsePort(Port, PortNumber)) {
    FLastError = EINVAL;
    return false;
  }
  // The name lookup counts against the same deadline as the connect.
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  addrinfo *List = Resolve(Host, Port, Deadline);
  if (!List) {
    // A lookup that fails also returns null, so only a null found after the deadline counts as a
    // time-out.
    FLastError = std::chrono::steady_clock::now() >= Deadline ? TimeoutError : EHOSTUNREACH;
    return false;
  }
  int Error = ETIMEDOUT;
  // Each address gets the time still left: a 3000 ms limit with 1200 ms spent resolving leaves
  // 1800 ms for the first try.
  for (addrinfo *A = List; A && FHandle < 0; A = A->ai_next) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    Deadline - std::chrono::steady_clock::now())
                    .count();
    if (Left <= 0) {
      Error = TimeoutError;
      break;
    }
    FHandle = ConnectOne(A, static_cast<int>(Left), Error);
  }
  ::freeaddrinfo(List);
  if (FHandle < 0) {
    FLastError = Error;
    return false;
  }
  FLastError = 0;
  // -1 matches no time-out, so the first Receive sets SO_RCVTIMEO.
  FReceiveTimeoutMs = -1;
  FClosed.store(false);
  FUnusable.store(false);
  return true;
}

void TcpClient::Adopt(int Handle) {
  CloseSocket();
  FHandle = Handle;
  // Receives block, bounded by the socket's time-out.
  ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL, 0) & ~O_NONBLOCK);
  FReceiveTimeoutMs = -1;
  FLastError = 0;
  FClosed.store(false);
  FUnusable.store(false);
}

bool TcpClient::SendBuffer(const void *Data, std::size_t Length) {
  const char *P = static_cast<const char *>(Data);
  while (Length > 0) {
    if (FHandle < 0) {
      FLastError = ENOTCONN;
      return false;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal; a
    // partial send moves P on and loops.
    ssize_t N = ::send(FHandle, P, Length, MSG_NOSIGNAL);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      FLastError = errno;
      return false;
    }
    P += N;
    Length -= static_cast<std::size_t>(N);
  }
  FLastError = 0;
  return true;
}

std::size_t TcpClient::TakeBuffered(char *Data, std::size_t Length) {
  std::size_t N = std::min(Length, FEnd - FBegin);
  std::memcpy(Data, FBuffer.get() + FBegin, N);
  FBegin += N;
  return N;
}

std::size_t TcpClient::Receive(char *Data, std::size_t Length, int TimeoutMs) {
  // One blocking receive bounded by the socket's own time-out: a reply costs
  // one system call, where a wait and then a receive cost two.
  TimeoutMs = std::max(TimeoutMs, 1);
  for (;;) {
    if (FHandle < 0) {
      FLastError = ENOTCONN;
      return 0;
    }
    if (TimeoutMs != FReceiveTimeoutMs) {
      // For example 2500 ms becomes 2 s and 500000 µs.
      timeval T{TimeoutMs / 1000, (TimeoutMs % 1000) * 1000};
      if (::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &T, sizeof T) < 0) {
        FLastError = errno;
        return 0;
      }
      FReceiveTimeoutMs = TimeoutMs;
    }
    ssize_t N = ::recv(FHandle, Data, Length, 0);
    if (N > 0)
      return static_cast<std::size_t>(N);
    // recv returning 0 is an orderly close by the peer, reported as a reset.
    if (N == 0) {
      FLastError = ECONNRESET;
      return 0;
    }
    if (errno == EINTR)
      continue;
    // An expired SO_RCVTIMEO shows as EAGAIN or EWOULDBLOCK.
    FLastError = errno == EAGAIN || errno == EWOULDBLOCK ? TimeoutError : errno;
    return 0;
  }
}

bool TcpClient::Fill(int TimeoutMs) {
  FBegin = 0;
  // Only called once TakeBuffered has emptied the buffer, so nothing buffered is lost.
  FEnd = Receive(FBuffer.get(), BufferSize, TimeoutMs);
  return FEnd > 0;
}

// May return fewer than Length bytes when a receive times out or fails, with FLastError telling
// why.
std::size_t TcpClient::RecvBufferEx(void *Data, std::size_t Length, int TimeoutMs) {
  char *P = static_cast<char *>(Data);
  FLastError = 0;
  std::size_t Got = TakeBuffered(P, Length);
  while (Got < Length) {
    if (Length - Got >= BufferSize) {
      // Large blocks go straight into the caller's memory.
      std::size_t N = Receive(P + Got, Length - Got, TimeoutMs);
      if (N == 0)
        break;
      Got += N;
      continue;
    }
    if (!Fill(TimeoutMs))
      break;
    Got += TakeBuffered(P + Got, Length - Got);
  }
  return Got;
}

std::size_t TcpClient::RecvSome(void *Data, std::size_t Length, int TimeoutMs) {
  char *P = static_cast<char *>(Data);
  FLastError = 0;
  std::size_t Got = TakeBuffered(P, Length);
  if (Got == 0)
    return Receive(P, Length, TimeoutMs); // straight into the caller's memory
  // With buffered bytes already in hand it never waits; it only adds what the socket holds right
  // now.
  ssize_t N = Got < Length && FHandle >= 0
                  ? ::recv(FHandle, P + Got, Length - Got, MSG_DONTWAIT)
                  : 0;
  return Got + (N > 0 ? static_cast<std::size_t>(N) : 0);
}

std::string TcpClient::ErrorText() const {
  if (FLastError == TimeoutError)
    return "Connection timed out";
  if (FLastError == EINVAL)
    return "Invalid port number";
  if (FLastError == EHOSTUNREACH)
    return "Host not found";
  return std::strerror(FLastError);
}

void TcpClient::CloseSocket() {
  if (FHandle >= 0) {
    ::shutdown(FHandle, SHUT_RDWR);
    ::close(FHandle);
    FHandle = -1;
  }
  // Buffered bytes belong to the closed connection and must not reach the next one.
  FBegin = FEnd = 0;
  FClosed.store(true);
}

} // namespace kvx
