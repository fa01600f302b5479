#include "udplistener.h"
#include "tcpclient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvx {

UdpListener::UdpListener() : FStopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FStopEvent < 0)
    throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

UdpListener::~UdpListener() {
  Close();
  ::close(FStopEvent);
}

bool UdpListener::Bind(const std::string &Port) {
  Close();
  uint16_t Number = 0;
  if (!ParsePort(Port, Number)) {
    FErrorText = "Invalid port number \"" + Port + "\"";
    FLastError = EINVAL;
    return false;
  }
  FHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (FHandle < 0) {
    FLastError = errno;
    FErrorText = std::strerror(errno);
    return false;
  }
  FLastError = 0;
  // The kernel caps the request at net.core.rmem_max without a word; what it
  // granted is read back.
  int Wanted = INT_MAX / 2;
  ::setsockopt(FHandle, SOL_SOCKET, SO_RCVBUF, &Wanted, sizeof Wanted);
  socklen_t Length = sizeof FReceiveBufferSize;
  if (::getsockopt(FHandle, SOL_SOCKET, SO_RCVBUF, &FReceiveBufferSize, &Length) < 0)
    FReceiveBufferSize = 0;
  // No SO_REUSEADDR: a second program on the port must fail to bind rather
  // than silently share the datagrams.
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_ANY);
  A.sin_port = htons(Number);
  if (::bind(FHandle, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0) {
    FLastError = errno;
    FErrorText = std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

bool UdpListener::ReceiveWaiting(std::vector<std::string> &Batch, std::size_t MaxCount,
                                 std::size_t MaxBytes) {
  if (FHandle < 0)
    return false;
  for (;;) {
    if (FStopped.load())
      return false;
    pollfd P[2] = {{FHandle, POLLIN, 0}, {FStopEvent, POLLIN, 0}};
    int R = ::poll(P, 2, -1);
    if (R < 0 && errno != EINTR)
      return !FStopped.load();
    if (R > 0 && P[0].revents)
      break; // a datagram, or an error that the receive below takes

  }
  // One datagram of any size an IPv4 socket can receive.
  char Buffer[65536];
  std::size_t Count = 0, Bytes = 0;
  while (Count < MaxCount && Bytes < MaxBytes && !FStopped.load()) {
    ssize_t N = ::recv(FHandle, Buffer, sizeof Buffer, MSG_DONTWAIT);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      break; // nothing more waiting, or an error: what was taken goes out
    }
    Batch.emplace_back(Buffer, static_cast<std::size_t>(N));
    ++Count;
    Bytes += static_cast<std::size_t>(N);
  }
  return !FStopped.load();
}

void UdpListener::Stop() {
  FStopped.store(true);
  uint64_t One = 1;
  // The event only ever counts up; a full counter is still readable.
  while (::write(FStopEvent, &One, sizeof One) < 0 && errno == EINTR) {
  }
}

void UdpListener::Close() {
  if (FHandle >= 0) {
    ::close(FHandle);
    FHandle = -1;
  }
}

} // namespace kvx
