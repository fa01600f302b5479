/*
 * A loopback TCP server on a kernel-chosen port. A background thread serves one connection at a
 * time and runs script steps that the test thread queues. The test thread adds steps and reads
 * results under FLock, and FChanged wakes whichever side waits. Each step is popped from the
 * shared queue once and then discarded. Request bytes are read into FPending, which Expect steps
 * consume, and into FReceived, which keeps everything. Bytes still in FPending show up in Errors.
 */
#include "fakecontroller.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

namespace {
using Clock = std::chrono::steady_clock;
// An Expect step waits at most this long for its byte count before recording a shortfall.
constexpr int ExpectTimeoutMs = 5000;
} // namespace

// Writes lower-case hex pairs separated by spaces. For example, bytes 0x01 0xab give "01 ab".
// After 64 bytes it stops and appends the total count.
std::string Hex(const Bytes &B) {
  static const char *Digits = "0123456789abcdef";
  std::string Out;
  for (std::size_t I = 0; I < B.size(); ++I) {
    if (I == 64) {
      Out += " ... (" + std::to_string(B.size()) + " bytes)";
      break;
    }
    if (I)
      Out += ' ';
    unsigned char C = static_cast<unsigned char>(B[I]);
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out;
}

FakeController::FakeController() {
  FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int One = 1;
  ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, read back through getsockname below.
  A.sin_port = 0;
  if (::bind(FListener, reinterpret_cast<sockaddr *>(&A), sizeof A) < 0 ||
      ::listen(FListener, 4) < 0)
    throw std::runtime_error("fake controller cannot listen");
  socklen_t Len = sizeof A;
  ::getsockname(FListener, reinterpret_cast<sockaddr *>(&A), &Len);
  FPort = ntohs(A.sin_port);
  // The thread starts last, after the listener and port are ready, because Serve polls FListener
  // at once.
  FThread = std::thread([this] { Serve(); });
}

FakeController::~FakeController() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FStopping = true;
    // FReleased is set too, so a Gate step in progress ends at once instead of waiting out its 10
    // s.
    FReleased = true;
  }
  FChanged.notify_all();
  // Serve must end before the listener is closed, or it could poll a closed descriptor.
  FThread.join();
  ::close(FListener);
}

FakeController &FakeController::Add(Step S) {
  {
    std::lock_guard<std::mutex> G(FLock);
    FSteps.push_back(std::move(S));
  }
  FChanged.notify_all();
  return *this;
}

FakeController &FakeController::Expect(const Bytes &Request) {
  return Add({Step::ExpectBytes, Request, 0});
}
FakeController &FakeController::Reply(const Bytes &Answer) {
  return Add({Step::ReplyBytes, Answer, 0});
}
FakeController &FakeController::Trickle(const Bytes &Answer, int GapMs) {
  return Add({Step::TrickleBytes, Answer, GapMs});
}
FakeController &FakeController::Stall(int Ms) { return Add({Step::StallMs, {}, Ms}); }
FakeController &FakeController::Gate() { return Add({Step::GateStep, {}, 0}); }
FakeController &FakeController::Drop() { return Add({Step::DropLink, {}, 0}); }

void FakeController::Release() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FReleased = true;
  }
  FChanged.notify_all();
}

// FBusy is needed because a step is popped before it runs. An empty queue alone would report done
// while the last step still runs.
bool FakeController::WaitDone(int TimeoutMs) {
  std::unique_lock<std::mutex> G(FLock);
  return FChanged.wait_for(G, std::chrono::milliseconds(TimeoutMs),
                           [this] { return FSteps.empty() && !FBusy; });
}

// FReceived is not cleared when a new connection is accepted, so N counts bytes since
// construction.
bool FakeController::WaitReceived(std::size_t N, int TimeoutMs) {
  std::unique_lock<std::mutex> G(FLock);
  return FChanged.wait_for(G, std::chrono::milliseconds(TimeoutMs),
                           [this, N] { return FReceived.size() >= N; });
}

std::vector<std::string> FakeController::Errors() const {
  std::lock_guard<std::mutex> G(FLock);
  std::vector<std::string> All = FErrors;
  // Bytes no Expect step consumed are reported as unexpected.
  if (!FPending.empty())
    All.push_back("unexpected request bytes: " + Hex(FPending));
  return All;
}

Bytes FakeController::Received() const {
  std::lock_guard<std::mutex> G(FLock);
  return FReceived;
}

int FakeController::Connections() const {
  std::lock_guard<std::mutex> G(FLock);
  return FConnections;
}

bool FakeController::PeerClosed(int TimeoutMs) const {
  std::unique_lock<std::mutex> G(FLock);
  return FChanged.wait_for(G, std::chrono::milliseconds(TimeoutMs),
                           [this] { return FPeerClosed; });
}

// Reads whatever is waiting into FPending; false when the peer closed.
bool FakeController::Pull(int Client, int TimeoutMs) {
  pollfd P{Client, POLLIN, 0};
  // A poll time-out or error returns true, so the link is treated as still open.
  int R = ::poll(&P, 1, TimeoutMs);
  if (R <= 0)
    return true;
  char Buffer[65536];
  ssize_t N = ::recv(Client, Buffer, sizeof Buffer, 0);
  if (N <= 0) {
    std::lock_guard<std::mutex> G(FLock);
    FPeerClosed = true;
    FChanged.notify_all();
    return false;
  }
  std::lock_guard<std::mutex> G(FLock);
  FPending.append(Buffer, static_cast<std::size_t>(N));
  FReceived.append(Buffer, static_cast<std::size_t>(N));
  FChanged.notify_all();
  return true;
}

bool FakeController::Stopping() const {
  std::lock_guard<std::mutex> G(FLock);
  return FStopping;
}

bool FakeController::SendAll(int Client, const Bytes &Data) {
  std::size_t Done = 0;
  while (Done < Data.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE in
    // the test program.
    ssize_t N = ::send(Client, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
    if (N <= 0)
      return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

// Runs one step; false when the connection ended.
bool FakeController::RunStep(int Client, const Step &S) {
  switch (S.What) {
  case Step::ExpectBytes: {
    auto Deadline = Clock::now() + std::chrono::milliseconds(ExpectTimeoutMs);
    for (;;) {
      {
        std::lock_guard<std::mutex> G(FLock);
        // A match is tried only once enough bytes are pending. Expecting "ping" with "pi" pending
        // keeps pulling. With "pingx" pending it takes "ping" and leaves "x".
        if (FPending.size() >= S.Data.size()) {
          Bytes Got = FPending.substr(0, S.Data.size());
          FPending.erase(0, S.Data.size());
          // A mismatch is recorded, and the script goes on.
          if (Got != S.Data)
            FErrors.push_back("expected " + Hex(S.Data) + "\n     got " + Hex(Got));
          return true;
        }
      }
      // On time-out or stop, the shortfall is recorded and the pending bytes dropped. Returning
      // true lets the later steps still run.
      if (Clock::now() > Deadline || Stopping()) {
        std::lock_guard<std::mutex> G(FLock);
        FErrors.push_back("expected " + Hex(S.Data) + "\n     but only got " + Hex(FPending));
        FPending.clear();
        return true;
      }
      if (!Pull(Client, 20)) {
        std::lock_guard<std::mutex> G(FLock);
        FErrors.push_back("connection closed while expecting " + Hex(S.Data));
        return false;
      }
    }
  }
  case Step::ReplyBytes:
    return SendAll(Client, S.Data);
  case Step::TrickleBytes:
    // Incoming bytes are not read during a trickle; they wait in the socket until a later pull.
    for (char C : S.Data) {
      if (!SendAll(Client, Bytes(1, C)))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(S.Ms));
    }
    return true;
  case Step::StallMs: {
    auto Until = Clock::now() + std::chrono::milliseconds(S.Ms);
    // A stall keeps reading, so requests sent during it land in FPending, and a peer close ends
    // the connection.
    while (Clock::now() < Until && !Stopping())
      if (!Pull(Client, 10))
        return false;
    return true;
  }
  case Step::GateStep: {
    auto Until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> G(FLock);
        if (FReleased) {
          // Clearing the flag makes each Release open one gate. A Release made before the Gate
          // step runs is remembered.
          FReleased = false;
          return true;
        }
      }
      if (Clock::now() > Until)
        return true;
      if (!Pull(Client, 10))
        return false;
    }
  }
  case Step::DropLink:
    // Returning false makes Serve close the client socket.
    return false;
  }
  return true;
}

void FakeController::Serve() {
  while (!Stopping()) {
    pollfd P{FListener, POLLIN, 0};
    // The 20 ms poll lets Stopping be checked regularly while no client connects.
    if (::poll(&P, 1, 20) <= 0)
      continue;
    int Client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Client < 0)
      continue;
    // TCP_NODELAY sends trickled single bytes out at once instead of coalescing them.
    int One = 1;
    ::setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    {
      std::lock_guard<std::mutex> G(FLock);
      ++FConnections;
      // Only per-connection state is reset here; FReceived and FErrors carry over.
      FPeerClosed = false;
      FPending.clear();
    }
    bool Open = true;
    while (Open && !Stopping()) {
      Step S;
      bool Have = false;
      {
        std::lock_guard<std::mutex> G(FLock);
        if (!FSteps.empty()) {
          S = FSteps.front();
          FSteps.pop_front();
          // FBusy is set under the same lock as the pop, so WaitDone never sees an empty queue
          // with the step not yet marked busy.
          FBusy = true;
          Have = true;
        }
      }
      if (Have) {
        Open = RunStep(Client, S);
        std::lock_guard<std::mutex> G(FLock);
        FBusy = false;
        FChanged.notify_all();
      } else {
        // With no step queued, bytes are still read, so a peer close is noticed and the connection
        // ends.
        Open = Pull(Client, 20);
      }
    }
    ::close(Client);
  }
}

} // namespace test
