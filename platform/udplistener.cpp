#include "udplistener.h"
#include "tcpclient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvx {

UdpListener::~UdpListener() { Close(); }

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

bool UdpListener::ReceivePacket(std::string &Data, std::string &SenderAddress, int TimeoutMs) {
  Data.clear();
  SenderAddress.clear();
  if (FHandle < 0)
    return false;
  pollfd P{FHandle, POLLIN, 0};
  int R;
  do
    R = ::poll(&P, 1, TimeoutMs);
  while (R < 0 && errno == EINTR);
  if (R <= 0)
    return false;
  char Buffer[65536];
  sockaddr_in From{};
  socklen_t FromLen = sizeof From;
  ssize_t N = ::recvfrom(FHandle, Buffer, sizeof Buffer, 0,
                         reinterpret_cast<sockaddr *>(&From), &FromLen);
  if (N < 0)
    return false;
  Data.assign(Buffer, static_cast<std::size_t>(N));
  char Text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &From.sin_addr, Text, sizeof Text);
  SenderAddress = Text;
  return true;
}

void UdpListener::Close() {
  if (FHandle >= 0) {
    ::close(FHandle);
    FHandle = -1;
  }
}

} // namespace kvx
