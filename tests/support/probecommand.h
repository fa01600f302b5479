// A minimal command for exercising the command base and the thread: sends its
// code and a string, reads a string and a status byte.
#pragma once

#include <atomic>
#include <stdexcept>

#include "protocol/kvxprotocol.h"

namespace test {

class TProbeCommand : public TKVXCommand {
public:
  TProbeCommand(TSocketPtr Socket, uint16_t Code, std::string Argument = "")
      : TKVXCommand(std::move(Socket)), Argument(std::move(Argument)), FCode(Code) {}

  std::string Argument;
  std::string Answer;
  bool ThrowInReply = false;
  std::atomic<int> *Destroyed = nullptr;

  ~TProbeCommand() override {
    if (Destroyed)
      ++*Destroyed;
  }

protected:
  bool SendRequest() override {
    TRequest Request(FCode);
    WriteSocketString(Request, Argument);
    return Send(Request);
  }
  bool ReadReply() override {
    if (ThrowInReply)
      throw std::bad_alloc();
    return ReadString(Answer) && ReadStatus() && Result() == 0;
  }

private:
  uint16_t FCode;
};

} // namespace test
