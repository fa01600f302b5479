// A small HTTP client for tests: sends the request bytes exactly as given to
// 127.0.0.1 and reads the answer until the server closes the connection.
#pragma once

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

struct HttpAnswer {
  // 0 when no answer arrived within the time-out.
  int Status = 0;
  // Header names in lower case.
  std::map<std::string, std::string> Headers;
  std::string Body;
  std::string Header(const std::string &Name) const {
    auto Found = Headers.find(Name);
    return Found == Headers.end() ? std::string() : Found->second;
  }
};

// A connected socket to the port on 127.0.0.1, or -1.
inline int ConnectLoopback(int Port) {
  int S = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(static_cast<uint16_t>(Port));
  if (::connect(S, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
    ::close(S);
    return -1;
  }
  return S;
}

inline bool SendAllBytes(int Socket, const std::string &Data) {
  std::size_t Done = 0;
  while (Done < Data.size()) {
    ssize_t N = ::send(Socket, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
    if (N <= 0)
      return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

// Everything the server sends until it closes, or until TimeoutMs passed.
inline std::string ReadUntilClosed(int Socket, int TimeoutMs, bool &Closed) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::string Data;
  char Buffer[65536];
  Closed = false;
  for (;;) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    pollfd P{Socket, POLLIN, 0};
    if (Left.count() <= 0 || ::poll(&P, 1, static_cast<int>(Left.count())) <= 0)
      return Data;
    ssize_t N = ::recv(Socket, Buffer, sizeof Buffer, 0);
    if (N <= 0) {
      Closed = true;
      return Data;
    }
    Data.append(Buffer, static_cast<std::size_t>(N));
  }
}

inline HttpAnswer ParseAnswer(const std::string &Data) {
  HttpAnswer A;
  std::size_t End = Data.find("\r\n\r\n");
  if (End == std::string::npos || Data.compare(0, 9, "HTTP/1.1 ") != 0)
    return A;
  A.Status = std::stoi(Data.substr(9, 3));
  std::size_t Line = Data.find("\r\n") + 2;
  while (Line < End) {
    std::size_t Next = Data.find("\r\n", Line);
    std::string Text = Data.substr(Line, Next - Line);
    std::size_t Colon = Text.find(':');
    std::string Name = Text.substr(0, Colon);
    for (char &C : Name)
      C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    std::size_t Value = Text.find_first_not_of(' ', Colon + 1);
    A.Headers[Name] = Value == std::string::npos ? "" : Text.substr(Value);
    Line = Next + 2;
  }
  A.Body = Data.substr(End + 4);
  return A;
}

// Sends Request (the whole request, as bytes) and reads the answer.
inline HttpAnswer Exchange(int Port, const std::string &Request, int TimeoutMs = 10000) {
  int S = ConnectLoopback(Port);
  if (S < 0)
    return {};
  bool Closed;
  std::string Data = SendAllBytes(S, Request) ? ReadUntilClosed(S, TimeoutMs, Closed) : "";
  ::close(S);
  return ParseAnswer(Data);
}

inline std::string RequestBytes(const std::string &Method, const std::string &Target,
                                const std::string &MoreHeaders = "") {
  return Method + " " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + MoreHeaders + "\r\n";
}

} // namespace test
