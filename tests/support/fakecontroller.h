// A scriptable controller on 127.0.0.1 that the tests own. A script is a list
// of steps run in order on each accepted connection: expect exact request
// bytes, reply, trickle a reply, stall, wait for the test, or drop the link.
// Mismatches are collected as readable errors.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

namespace test {

class FakeController {
public:
  FakeController();
  ~FakeController();
  FakeController(const FakeController &) = delete;
  FakeController &operator=(const FakeController &) = delete;

  uint16_t Port() const { return FPort; }
  std::string PortText() const { return std::to_string(FPort); }

  // Script steps; they may be added before or while a connection runs.
  FakeController &Expect(const Bytes &Request);
  FakeController &Reply(const Bytes &Answer);
  // Sends one byte at a time with GapMs between bytes.
  FakeController &Trickle(const Bytes &Answer, int GapMs);
  FakeController &Stall(int Ms);
  // Holds the script until Release() is called (or 10 s pass).
  FakeController &Gate();
  FakeController &Drop();
  // Expect(Request) then Reply(Answer).
  FakeController &On(const Bytes &Request, const Bytes &Answer) {
    return Expect(Request).Reply(Answer);
  }

  void Release();
  // Waits until every step ran (or TimeoutMs passed); true when they did.
  bool WaitDone(int TimeoutMs = 5000);
  // Waits until at least N request bytes arrived on the current connection.
  bool WaitReceived(std::size_t N, int TimeoutMs = 5000);

  std::vector<std::string> Errors() const;
  // All request bytes received so far, including unexpected ones.
  Bytes Received() const;
  int Connections() const;
  // True once a connection was closed by the peer (the toolkit).
  bool PeerClosed(int TimeoutMs = 3000) const;

private:
  struct Step {
    enum Kind { ExpectBytes, ReplyBytes, TrickleBytes, StallMs, GateStep, DropLink } What;
    Bytes Data;
    int Ms = 0;
  };
  FakeController &Add(Step S);
  void Serve();
  bool RunStep(int Client, const Step &S);
  bool Pull(int Client, int TimeoutMs);
  bool SendAll(int Client, const Bytes &Data);
  bool Stopping() const;

  int FListener = -1;
  uint16_t FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  std::deque<Step> FSteps;
  std::vector<std::string> FErrors;
  Bytes FReceived;
  // Request bytes received and not yet matched by an Expect step.
  Bytes FPending;
  bool FStopping = false;
  bool FReleased = false;
  bool FPeerClosed = false;
  int FConnections = 0;
  bool FBusy = false;
};

} // namespace test
