// Loopback UDP for tests: free ports to bind, datagrams to send and the
// receive queues they wait in.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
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

// A UDP socket bound to Port on all addresses, as another program holding the
// port would have it; -1 when the bind failed. The caller closes it.
inline int BindUdpPort(uint16_t Port) {
  int S = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_ANY);
  A.sin_port = htons(Port);
  if (::bind(S, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
    ::close(S);
    return -1;
  }
  return S;
}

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

// Sends every text from one socket, as fast as the socket takes them, as a
// program printing in a loop does; returns how many were sent.
inline std::size_t SendDatagrams(uint16_t Port, const std::vector<std::string> &Texts) {
  int S = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Port);
  std::size_t Sent = 0;
  for (const std::string &T : Texts)
    if (::sendto(S, T.data(), T.size(), 0, reinterpret_cast<sockaddr *>(&A), sizeof A) >= 0)
      ++Sent;
  ::close(S);
  return Sent;
}

// Bytes the kernel holds in the receive queue of the IPv4 UDP socket bound to
// Port (datagrams with their bookkeeping), as /proc/net/udp shows them; -1
// when no socket is bound there.
inline long QueuedBytes(uint16_t Port) {
  std::ifstream Table("/proc/net/udp");
  std::string Line;
  std::getline(Table, Line); // the titles
  while (std::getline(Table, Line)) {
    std::istringstream Fields(Line);
    std::string Slot, Local, Remote, State, Queues;
    Fields >> Slot >> Local >> Remote >> State >> Queues;
    std::size_t Colon = Local.find(':'), QueueColon = Queues.find(':');
    if (Colon == std::string::npos || QueueColon == std::string::npos)
      continue;
    if (std::stoul(Local.substr(Colon + 1), nullptr, 16) == Port)
      return std::stol(Queues.substr(QueueColon + 1), nullptr, 16);
  }
  return -1;
}

// Sends Texts, all of one length, to Port while nothing reads there, and
// returns once the kernel holds every one of them in the socket's queue
// (delivery may lag behind the send on a loaded machine); false after 30 s.
inline bool SendAndWaitQueued(uint16_t Port, const std::vector<std::string> &Texts) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto WaitFor = [&](const std::function<bool(long)> &Done) {
    while (!Done(QueuedBytes(Port)))
      if (std::chrono::steady_clock::now() > Deadline)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  };
  long Before = QueuedBytes(Port);
  if (Texts.empty() || SendDatagram(Port, Texts[0]) < 0 || !WaitFor([&](long Q) { return Q > Before; }))
    return false;
  // Datagrams of one length take the same room each.
  long Each = QueuedBytes(Port) - Before;
  for (std::size_t I = 1; I < Texts.size(); ++I)
    if (SendDatagram(Port, Texts[I]) < 0)
      return false;
  return WaitFor([&](long Q) { return Q >= Before + Each * static_cast<long>(Texts.size()); });
}

} // namespace test
