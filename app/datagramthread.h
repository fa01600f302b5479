// The listener loop that discovery and notifications share: a UDP socket bound
// to one port on all addresses, each datagram handed to the GUI thread, which
// the loop waits for before it receives the next one.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/guihandover.h"

class TDatagramThread {
public:
  TDatagramThread(const TDatagramThread &) = delete;
  TDatagramThread &operator=(const TDatagramThread &) = delete;
  virtual ~TDatagramThread();

  // The program never stops its listeners; a test does, from the GUI thread.
  // Waits for the loop to end, serving a hand-over that is still pending.
  void Terminate();
  bool Finished() const { return FFinished.load(); }
  // Set when the loop ended on an error: "Bind failed with error code %d".
  std::string FatalError() const;

protected:
  // In the GUI thread, after the toolkit was initialised.
  explicit TDatagramThread(std::string Name);
  // Starts the loop on Port (decimal text); the last step of a constructor.
  void Start(const std::string &Port);
  // Runs in the GUI thread for each datagram, while the loop waits.
  virtual void Dispatch(const std::string &Datagram) = 0;

private:
  void Execute(std::string Port);

  std::string FName;
  kvx::GuiHandover FHandover;
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  mutable std::mutex FErrorLock;
  std::string FFatalError;
};
