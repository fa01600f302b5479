// UDP socket bound to a port on all local addresses, read with a time-out.
#pragma once

#include <string>

namespace kvx {

class UdpListener {
public:
  UdpListener() = default;
  ~UdpListener();
  UdpListener(const UdpListener &) = delete;
  UdpListener &operator=(const UdpListener &) = delete;

  // Port is decimal text; false (with ErrorText) when it is not a port or is taken.
  bool Bind(const std::string &Port);
  // Waits up to TimeoutMs for one datagram. False on time-out or error.
  bool ReceivePacket(std::string &Data, std::string &SenderAddress, int TimeoutMs);
  std::string ErrorText() const { return FErrorText; }
  // The error code of the last failed Bind (EINVAL for a port that is not a number).
  int LastError() const { return FLastError; }
  void Close();

private:
  int FHandle = -1;
  std::string FErrorText;
  int FLastError = 0;
};

} // namespace kvx
