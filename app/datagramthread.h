// The listener loop that discovery and notifications share: a UDP socket bound
// to one port on all addresses, each datagram handed to the GUI thread, which
// the loop waits for before it receives the next one.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/guihandover.h"

namespace kvx {
class UdpListener;
}

class TDatagramThread {
public:
  TDatagramThread(const TDatagramThread &) = delete;
  TDatagramThread &operator=(const TDatagramThread &) = delete;
  virtual ~TDatagramThread();

  // The program never stops its listeners; a test does, from the GUI thread.
  // Waits for the loop to end, serving a hand-over that is still pending.
  void Terminate();
  bool Finished() const { return FFinished.load(); }
  // Set when the listener could not start: "Bind failed with error code %d".
  const std::string &FatalError() const { return FFatalError; }

protected:
  // In the GUI thread, after the toolkit was initialised.
  explicit TDatagramThread(std::string Name);
  // Binds Port (decimal text) and starts the loop; the last step of a constructor.
  void Start(const std::string &Port);
  // Runs in the GUI thread for each datagram, while the loop waits.
  virtual void Dispatch(const std::string &Datagram) = 0;

private:
  void Execute(kvx::UdpListener &Socket);

  std::string FName;
  kvx::GuiHandover FHandover;
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::string FFatalError;
};
