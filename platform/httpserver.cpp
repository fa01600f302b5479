#include "httpserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvx {

namespace {

using Clock = std::chrono::steady_clock;

// Runs each connection at once on the accepting thread: the next one waits in
// the listen backlog rather than in a queue of accepted sockets.
class TInlineQueue : public httplib::TaskQueue {
public:
  void enqueue(std::function<void()> Task) override { Task(); }
  void shutdown() override {}
};

int MillisecondsUntil(Clock::time_point Deadline) {
  auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
  return Left.count() > 0 ? static_cast<int>(Left.count()) : 0;
}

bool WaitFor(int Socket, short Events, int TimeoutMs) {
  Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    pollfd P{Socket, Events, 0};
    int N = ::poll(&P, 1, MillisecondsUntil(Deadline));
    if (N > 0)
      return true;
    if (N == 0 || errno != EINTR)
      return false;
  }
}

void NumericAddress(const sockaddr_storage &Address, socklen_t Length, std::string &Ip,
                    int &Port) {
  char Host[NI_MAXHOST], Service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr *>(&Address), Length, Host, sizeof Host,
                    Service, sizeof Service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  Ip = Host;
  Port = std::atoi(Service);
}

// The connection as the request parser and the answer see it: reads stop at
// the request deadline and the head's size limit, writes at a stall.
class TBoundedStream : public httplib::Stream {
public:
  TBoundedStream(int Socket, Clock::time_point Deadline)
      : FSocket(Socket), FDeadline(Deadline) {}

  bool is_readable() const override {
    return FOffset < FLength || WaitFor(FSocket, POLLIN, MillisecondsUntil(FDeadline));
  }
  bool is_writable() const override { return WaitFor(FSocket, POLLOUT, StallMs()); }

  ssize_t read(char *Data, size_t Size) override {
    if (FOffset == FLength) {
      if (FConsumed >= THttpServer::MaxRequestHead ||
          !WaitFor(FSocket, POLLIN, MillisecondsUntil(FDeadline)))
        return -1;
      ssize_t Got = ::recv(FSocket, FBuffer, sizeof FBuffer, 0);
      if (Got <= 0)
        return Got;
      FOffset = 0;
      FLength = static_cast<std::size_t>(Got);
    }
    std::size_t N =
        std::min({Size, FLength - FOffset, THttpServer::MaxRequestHead - FConsumed});
    if (N == 0)
      return -1;
    std::memcpy(Data, FBuffer + FOffset, N);
    FOffset += N;
    FConsumed += N;
    return static_cast<ssize_t>(N);
  }

  ssize_t write(const char *Data, size_t Size) override {
    if (!WaitFor(FSocket, POLLOUT, StallMs()))
      return -1;
    ssize_t Sent = ::send(FSocket, Data, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return 0;
    return Sent;
  }

  void get_remote_ip_and_port(std::string &Ip, int &Port) const override {
    sockaddr_storage A{};
    socklen_t Length = sizeof A;
    if (::getpeername(FSocket, reinterpret_cast<sockaddr *>(&A), &Length) == 0)
      NumericAddress(A, Length, Ip, Port);
  }
  void get_local_ip_and_port(std::string &Ip, int &Port) const override {
    sockaddr_storage A{};
    socklen_t Length = sizeof A;
    if (::getsockname(FSocket, reinterpret_cast<sockaddr *>(&A), &Length) == 0)
      NumericAddress(A, Length, Ip, Port);
  }
  socket_t socket() const override { return FSocket; }

private:
  static int StallMs() { return static_cast<int>(THttpServer::StallTimeout.count()); }

  int FSocket;
  Clock::time_point FDeadline;
  char FBuffer[4096];
  std::size_t FOffset = 0, FLength = 0, FConsumed = 0;
};

// Sends the end of the answer, then takes what the client still sends for a
// moment before closing: closing on unread bytes would reset the connection
// and could cost the client the end of its answer.
void LingeringClose(int Socket) {
  const auto Deadline = Clock::now() + std::chrono::milliseconds(500);
  const std::size_t Limit = 65536;
  ::shutdown(Socket, SHUT_WR);
  char Discard[4096];
  std::size_t Taken = 0;
  while (Taken < Limit && WaitFor(Socket, POLLIN, MillisecondsUntil(Deadline))) {
    ssize_t Got = ::recv(Socket, Discard, sizeof Discard, 0);
    if (Got <= 0)
      break;
    Taken += static_cast<std::size_t>(Got);
  }
  ::close(Socket);
}

} // namespace

THttpServer::THttpServer(std::chrono::milliseconds RequestTimeout)
    : FRequestTimeout(RequestTimeout) {
  new_task_queue = [] { return new TInlineQueue; };
  // The library's default shares the port with any other program that asks
  // (SO_REUSEPORT); only a quick restart over old connections is wanted.
  set_socket_options([](socket_t Socket) {
    int Yes = 1;
    ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof Yes);
  });
}

void THttpServer::SetRequestHandler(Handler RequestHandler) {
  set_pre_routing_handler([RequestHandler = std::move(RequestHandler)](
                              const httplib::Request &Request, httplib::Response &Response) {
    RequestHandler(Request, Response);
    // Byte ranges are not served: say so, where the library would offer them.
    Response.set_header("Accept-Ranges", "none");
    return HandlerResponse::Handled;
  });
}

int THttpServer::Bind(const std::string &Host, int Port) {
  errno = 0;
  if (Port == 0)
    return bind_to_any_port(Host);
  return bind_to_port(Host, Port) ? Port : -1;
}

bool THttpServer::process_and_close_socket(socket_t Socket) {
  TBoundedStream Stream(Socket, Clock::now() + FRequestTimeout);
  bool ConnectionClosed = true;
  // One request per connection, so an idle client cannot keep the thread
  // waiting for a next one. Answers are whole files: byte ranges are not served.
  bool Served = process_request(Stream, true, ConnectionClosed,
                                [](httplib::Request &Request) { Request.ranges.clear(); });
  LingeringClose(Socket);
  return Served;
}

} // namespace kvx
