// An HTTP server for one client at a time: connections are served one after
// the other on the thread that runs the server, one request each, and no
// client can hold that thread for long. Its request head must arrive whole
// within RequestTimeout and within MaxRequestHead bytes, and an answer the
// client stops taking for StallTimeout is dropped.
#pragma once

#include <chrono>
#include <string>

#include <httplib.h>

namespace kvx {

class THttpServer : public httplib::Server {
public:
  static constexpr std::size_t MaxRequestHead = 16384;
  static constexpr std::chrono::milliseconds StallTimeout{30000};

  explicit THttpServer(std::chrono::milliseconds RequestTimeout);

  // Every request, whatever its method and target, goes to Handler.
  void SetRequestHandler(Handler RequestHandler);
  // Binds Port on Host (0: a free port); returns the port, or -1 with errno set.
  int Bind(const std::string &Host, int Port);

private:
  bool process_and_close_socket(socket_t Socket) override;

  std::chrono::milliseconds FRequestTimeout;
};

} // namespace kvx
