#include "filecommands.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {
// Largest chunk taken from the socket in one wait.
constexpr std::size_t MaxReceiveChunk = 1 << 20;
// First buffer step; later steps make it four times what already arrived: a
// step may copy what arrived, and few steps copy little, while the memory held
// stays within four times the bytes that came.
constexpr std::size_t FirstBufferStep = 64 << 10;
} // namespace

TKVXGetFileCommand::TKVXGetFileCommand(TSocketPtr Socket, std::string RemoteName)
    : TKVXCommand(std::move(Socket)), RemoteName(std::move(RemoteName)) {}

bool TKVXGetFileCommand::SendRequest() {
  TRequest Request(KVXCMD_GET_FILE);
  WriteSocketString(Request, RemoteName);
  return Send(Request);
}

bool TKVXGetFileCommand::ReadReply() {
  if (!ReadU32(Size))
    return false;
  // The announced size is not trusted with memory: the buffer grows with what
  // actually arrives, so a size without the bytes behind it costs nothing.
  try {
    while (Received < Size) {
      if (Data.size() == Received) {
        std::size_t Step = std::max<std::size_t>(3 * Data.size(), FirstBufferStep);
        Data.resize(Received + std::min<std::size_t>(Step, Size - Received));
      }
      std::size_t Room = std::min(Data.size() - Received, MaxReceiveChunk);
      std::size_t Got = ReceiveSome(Data.data() + Received, Room, DefaultReplyTimeout);
      if (Got == 0) {
        Data.shrink(Received);
        return false;
      }
      Received += static_cast<uint32_t>(Got);
    }
  } catch (const std::bad_alloc &) {
    Data.shrink(Received);
    AbandonConnection();
    return false;
  }
  // The status is the controller's verdict on the file; the handlers judge it.
  return ReadStatus();
}

TKVXPutFileCommand::TKVXPutFileCommand(TSocketPtr Socket, std::string RemoteName,
                                       const void *Data, uint32_t Size)
    : TKVXCommand(std::move(Socket)), RemoteName(std::move(RemoteName)), Size(Size),
      Data(static_cast<const char *>(Data), Size) {}

TKVXPutFileCommand::TKVXPutFileCommand(TSocketPtr Socket, std::string RemoteName,
                                       std::string Data)
    : TKVXCommand(std::move(Socket)), RemoteName(std::move(RemoteName)),
      Size(static_cast<uint32_t>(Data.size())), Data(std::move(Data)) {}

bool TKVXPutFileCommand::SendRequest() {
  // The wire states the size in 32 bits: a larger block cannot be sent whole,
  // and a wrong size would put the stream out of step, so nothing is sent.
  if (Data.size() > UINT32_MAX)
    return false;
  TRequest Request(KVXCMD_PUT_FILE);
  WriteSocketString(Request, RemoteName);
  // The size stated is always that of the bytes that follow.
  Request.U32(static_cast<uint32_t>(Data.size()));
  // The bytes follow the head in one block of their own: copying a whole file
  // into the request would hold it in memory a third time.
  if (!Send(Request))
    return false;
  Socket->SendBuffer(Data.data(), Data.size());
  return true;
}

// The status is kept in Result for whoever wants it; success means only that it arrived.
bool TKVXPutFileCommand::ReadReply() { return ReadStatus(); }

TKVXGetDirectoryListCommand::TKVXGetDirectoryListCommand(TSocketPtr Socket, std::string Directory,
                                                         std::string Mask)
    : TKVXCommand(std::move(Socket)), Directory(std::move(Directory)), Mask(std::move(Mask)) {}

bool TKVXGetDirectoryListCommand::SendRequest() {
  TRequest Request(KVXCMD_GET_DIRECTORY_LIST);
  WriteSocketString(Request, Directory);
  WriteSocketString(Request, Mask);
  return Send(Request);
}

bool TKVXGetDirectoryListCommand::ReadReply() {
  for (;;) {
    std::string Name;
    if (!ReadString(Name))
      return false;
    if (Name == "<END>")
      break;
    Files.push_back(std::move(Name));
  }
  return ReadStatus() && Result() == 0;
}
