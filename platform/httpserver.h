// An HTTP server for one client at a time: connections are served one after
// the other on the thread that runs the server, one request each, and no
// client can hold that thread for long. Its request head must arrive whole
// within RequestTimeout and within MaxRequestHead bytes, and an answer is
// dropped when the client takes none of it for StallTimeout or less than
// MinTaken in any StallTimeout since the answer began.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

namespace kvx {

class THttpServer : public httplib::Server {
public:
  static constexpr std::size_t MaxRequestHead = 16384;
  // A controller may pause for a while as it writes its flash; it reads
  // megabytes a second when it reads at all.
  static constexpr std::chrono::milliseconds StallTimeout{30000};
  static constexpr uint64_t MinTaken = 1u << 20;

  explicit THttpServer(std::chrono::milliseconds RequestTimeout);

  // Every request, whatever its method and target, goes to Handler.
  void SetRequestHandler(Handler RequestHandler);
  // Binds Port on Host (0: a free port); returns the port, or -1 with errno set.
  int Bind(const std::string &Host, int Port);

  // Writes Length bytes of the file Handle from Offset through Sink, as
  // sendfile() from the file to the connection when Sink writes to a
  // connection of a server of this kind on this thread. True when all were
  // written, false when the connection failed; nothing, and nothing written,
  // for any other sink.
  static std::optional<bool> SendFileBytes(httplib::DataSink &Sink, int Handle, uint64_t Offset,
                                           std::size_t Length);

private:
  bool process_and_close_socket(socket_t Socket) override;

  std::chrono::milliseconds FRequestTimeout;
};

} // namespace kvx
