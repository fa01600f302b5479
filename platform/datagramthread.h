// The listener loop that discovery and notifications share: a UDP socket bound
// to one port on all addresses. The loop sleeps until datagrams arrive, takes
// what is waiting as one batch, hands it to the GUI thread and waits until it
// was dispatched before it receives again.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "platform/guihandover.h"
#include "platform/udplistener.h"

namespace kvx {

class TDatagramThread {
public:
  // Bounds of one batch, so that one dispatch keeps the GUI thread only briefly.
  static constexpr std::size_t MaxBatchDatagrams = 1000;
  static constexpr std::size_t MaxBatchBytes = 256 * 1024;

  TDatagramThread(const TDatagramThread &) = delete;
  TDatagramThread &operator=(const TDatagramThread &) = delete;
  virtual ~TDatagramThread();

  // The program never stops its listeners; a test does, from the GUI thread.
  // Wakes the loop and waits for it to end, serving a hand-over that is still
  // pending (its batch is no longer dispatched).
  void Terminate();
  bool Finished() const { return FFinished.load(); }
  // Set when the listener could not start: "Bind failed with error code %d".
  const std::string &FatalError() const { return FFatalError; }
  // The socket's receive buffer as the kernel granted it, in bytes.
  int ReceiveBufferSize() const { return FReceiveBufferSize; }

protected:
  // In the GUI thread, which must run a GLib main loop.
  explicit TDatagramThread(std::string Name);
  // Binds Port (decimal text) and starts the loop; the last step of a constructor.
  void Start(const std::string &Port);
  // Runs in the GUI thread with the datagrams that were waiting, in arrival
  // order, while the loop waits; nothing is received meanwhile.
  virtual void Dispatch(const std::vector<std::string> &Batch) = 0;

private:
  void Execute();

  std::string FName;
  GuiHandover FHandover;
  UdpListener FSocket;
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::string FFatalError;
  int FReceiveBufferSize = 0;
};

} // namespace kvx
