// Stand-in until the full command set is merged.
// The commands the connection and the device log need: version check, logout
// and the controller's application log switch.
#pragma once

#include <cstdint>
#include <string>

#include "kvxprotocol.h"

class TKVXGetVersionCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  std::string DeviceName;
  uint8_t DeviceId = 0;
  uint16_t DeviceProtocolVersion = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXLogoutCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXControlAppLogCommand : public TKVXCommand {
public:
  // Enable: 1 starts the controller's application log, 0 stops it.
  TKVXControlAppLogCommand(TSocketPtr Socket, uint8_t Enable);

  uint8_t Enable;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
