// UDP socket bound to a port on all local addresses. A reader sleeps until
// datagrams arrive or another thread stops it, then takes what is waiting.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace kvx {

class UdpListener {
public:
  UdpListener();
  ~UdpListener();
  UdpListener(const UdpListener &) = delete;
  UdpListener &operator=(const UdpListener &) = delete;

  // Port is decimal text; false (with ErrorText) when it is not a port or is taken.
  // The receive buffer is made as large as the kernel allows an unprivileged
  // program, so that a burst waits in the socket instead of being dropped.
  bool Bind(const std::string &Port);
  // The receive buffer the kernel granted, in bytes as it accounts them
  // (datagrams and their bookkeeping); 0 before a successful Bind.
  int ReceiveBufferSize() const { return FReceiveBufferSize; }

  // Sleeps until a datagram arrives or Stop is called, then appends the
  // datagrams already waiting, in arrival order, until MaxCount datagrams or at
  // least MaxBytes of them were taken. May append nothing (a receive error).
  // False once Stop was called.
  bool ReceiveWaiting(std::vector<std::string> &Batch, std::size_t MaxCount, std::size_t MaxBytes);
  // Any thread: wakes a sleeping ReceiveWaiting; every later one returns false.
  void Stop();

  std::string ErrorText() const { return FErrorText; }
  // The error code of the last failed Bind (EINVAL for a port that is not a number).
  int LastError() const { return FLastError; }
  // Closes the socket; the stop request stays valid.
  void Close();

private:
  int FHandle = -1;
  // Readable once Stop was called; polled beside the socket.
  int FStopEvent = -1;
  std::atomic<bool> FStopped{false};
  int FReceiveBufferSize = 0;
  std::string FErrorText;
  int FLastError = 0;
};

} // namespace kvx
