// Stand-in until the full command set is merged.
#include "connectioncommands.h"

bool TKVXGetVersionCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_VERSION);
  return Send(Request);
}

bool TKVXGetVersionCommand::ReadReply() {
  if (!ReadU16(DeviceProtocolVersion))
    return false;
  if (DeviceProtocolVersion != ProtocolVersion) {
    // The rest of a reply in another layout stays unread on the wire.
    AbandonConnection();
    return false;
  }
  uint8_t Unused8;
  uint32_t Unused32;
  std::string UnusedText;
  return ReadString(DeviceName) && ReadU8(Unused8) && ReadU8(Unused8) && ReadU32(Unused32) &&
         ReadU8(DeviceId) && ReadString(UnusedText);
}

bool TKVXLogoutCommand::SendRequest() {
  TRequest Request(KXVCMD_LOGOUT);
  return Send(Request);
}

bool TKVXLogoutCommand::ReadReply() { return ReadStatus() && Result() == 0; }

TKVXControlAppLogCommand::TKVXControlAppLogCommand(TSocketPtr Socket, uint8_t Enable)
    : TKVXCommand(std::move(Socket)), Enable(Enable) {}

bool TKVXControlAppLogCommand::SendRequest() {
  TRequest Request(KVXCMD_CONTROL_APPLOG);
  Request.U8(Enable);
  return Send(Request);
}

bool TKVXControlAppLogCommand::ReadReply() {
  // A status that never arrives reads as a refusal.
  FResult = 99;
  return ReadStatus() && Result() == 0;
}
