// Loopback UDP for tests: free ports to bind and datagrams to send.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace test {

// Ports nobody uses at the moment (the kernel's choice), all different: the
// sockets stay open until every port was picked.
inline std::vector<uint16_t> FreePorts(int Type, int Count) {
  std::vector<int> Sockets;
  std::vector<uint16_t> Ports;
  for (int I = 0; I < Count; ++I) {
    int S = ::socket(AF_INET, Type, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(S, reinterpret_cast<sockaddr *>(&A), sizeof A);
    socklen_t Len = sizeof A;
    ::getsockname(S, reinterpret_cast<sockaddr *>(&A), &Len);
    Sockets.push_back(S);
    Ports.push_back(ntohs(A.sin_port));
  }
  for (int S : Sockets)
    ::close(S);
  return Ports;
}
inline uint16_t FreePort(int Type) { return FreePorts(Type, 1)[0]; }

// Returns the bytes sent, or -1.
inline int SendDatagram(uint16_t Port, const std::string &Data) {
  int S = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Port);
  int N = static_cast<int>(
      ::sendto(S, Data.data(), Data.size(), 0, reinterpret_cast<sockaddr *>(&A), sizeof A));
  ::close(S);
  return N;
}

} // namespace test
