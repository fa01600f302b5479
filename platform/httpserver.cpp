#include "httpserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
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

// What a file's bytes are handed to the answer's writer as: never read, only
// positions in it, which the connection maps to offsets of the armed file.
char FileWindow[8u << 20];

// The connection as the request parser and the answer see it: reads stop at
// the request deadline and the head's size limit, writes at a stall or at an
// answer taken slower than the floor.
class TBoundedStream : public httplib::Stream {
public:
  TBoundedStream(int Socket, Clock::time_point Deadline)
      : FSocket(Socket), FDeadline(Deadline) {}

  bool is_readable() const override {
    return FOffset < FLength || WaitFor(FSocket, POLLIN, MillisecondsUntil(FDeadline));
  }
  bool is_writable() const override { return WaitWritable(); }

  ssize_t read(char *Data, size_t Size) override {
    while (FOffset == FLength) {
      if (FConsumed >= THttpServer::MaxRequestHead ||
          !WaitFor(FSocket, POLLIN, MillisecondsUntil(FDeadline)))
        return -1;
      ssize_t Got = ::recv(FSocket, FBuffer, sizeof FBuffer, MSG_DONTWAIT);
      if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        continue;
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
    if (!WaitWritable())
      return -1;
    ssize_t Sent;
    if (FFile >= 0 && Data >= FileWindow && Data < FileWindow + sizeof FileWindow) {
      off_t At = static_cast<off_t>(FFileOffset + static_cast<uint64_t>(Data - FileWindow));
      Sent = ::sendfile(FSocket, FFile, &At, Size);
      // A file that shrank under the answer ends the connection.
      if (Sent == 0)
        return -1;
      if (Sent < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        Sent = SendThroughBuffer(static_cast<off_t>(FFileOffset + (Data - FileWindow)), Size);
    } else {
      Sent = ::send(FSocket, Data, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return 0;
    if (Sent > 0) {
      FLastProgress = Clock::now();
      FSent += static_cast<uint64_t>(Sent);
    }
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

  // Writes of FileWindow's bytes send the file's from Offset on.
  void ArmFile(int Handle, uint64_t Offset) {
    FFile = Handle;
    FFileOffset = Offset;
  }
  void DisarmFile() { FFile = -1; }

private:
  // Bytes the client has taken: sent, less what still waits in the socket.
  uint64_t Taken() const {
    int Unsent = 0;
    if (::ioctl(FSocket, SIOCOUTQ, &Unsent) != 0 || Unsent < 0)
      Unsent = 0;
    return FSent - std::min<uint64_t>(FSent, static_cast<uint64_t>(Unsent));
  }

  // Waits until the connection takes more; false once the client took
  // nothing for a stall time, or less than the floor in one.
  bool WaitWritable() const {
    const Clock::duration Window = THttpServer::StallTimeout;
    for (;;) {
      Clock::time_point Now = Clock::now();
      if (!FAnswering) {
        FAnswering = true;
        FLastProgress = FWindowStart = Now;
        FWindowTaken = Taken();
      }
      if (Now - FLastProgress >= Window)
        return false;
      if (Now - FWindowStart >= Window) {
        uint64_t T = Taken();
        if (T - FWindowTaken < THttpServer::MinTaken)
          return false;
        FWindowStart = Now;
        FWindowTaken = T;
      }
      if (WaitFor(FSocket, POLLOUT,
                  MillisecondsUntil(std::min(FLastProgress, FWindowStart) + Window)))
        return true;
    }
  }

  // Where the file system cannot sendfile: the bytes through a buffer.
  ssize_t SendThroughBuffer(off_t At, std::size_t Size) {
    ssize_t Got = ::pread(FFile, FBuffer, std::min(Size, sizeof FBuffer), At);
    if (Got == 0)
      errno = EIO; // the file shrank under the answer
    if (Got <= 0)
      return -1;
    return ::send(FSocket, FBuffer, static_cast<std::size_t>(Got), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  int FSocket;
  Clock::time_point FDeadline;
  char FBuffer[65536];
  std::size_t FOffset = 0, FLength = 0, FConsumed = 0;
  int FFile = -1;
  uint64_t FFileOffset = 0;
  uint64_t FSent = 0;
  mutable bool FAnswering = false;
  mutable Clock::time_point FLastProgress, FWindowStart;
  mutable uint64_t FWindowTaken = 0;
};

// The connection this thread is answering, for the file sender.
thread_local TBoundedStream *Answering = nullptr;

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

std::optional<bool> THttpServer::SendFileBytes(httplib::DataSink &Sink, int Handle,
                                               uint64_t Offset, std::size_t Length) {
  if (!Answering)
    return std::nullopt;
  TBoundedStream &Stream = *Answering;
  Stream.ArmFile(Handle, Offset);
  bool Sent = Sink.write(FileWindow, std::min(Length, sizeof FileWindow));
  Stream.DisarmFile();
  return Sent;
}

bool THttpServer::process_and_close_socket(socket_t Socket) {
  // Every wait is a poll with its own deadline; no call may block past it.
  int Flags = ::fcntl(Socket, F_GETFL);
  if (Flags >= 0)
    ::fcntl(Socket, F_SETFL, Flags | O_NONBLOCK);
  TBoundedStream Stream(Socket, Clock::now() + FRequestTimeout);
  Answering = &Stream;
  bool ConnectionClosed = true;
  // One request per connection, so an idle client cannot keep the thread
  // waiting for a next one. Answers are whole files: byte ranges are not served.
  bool Served = process_request(Stream, true, ConnectionClosed,
                                [](httplib::Request &Request) { Request.ranges.clear(); });
  Answering = nullptr;
  LingeringClose(Socket);
  return Served;
}

} // namespace kvx
