// Device lists and controller settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

// The time zone command's status comes later than most.
constexpr int TimezoneStatusTimeout = 10000;

// The page-set files on the controller and the one in use, by file name.
class TKVXGetPagesXMLListCommand : public TKVXCommand {
public:
  explicit TKVXGetPagesXMLListCommand(TSocketPtr Socket);
  std::string CurrentXML;
  std::vector<std::string> XMLFiles;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

enum class TTimezoneMode : uint8_t { List = 0, Set = 1 };

// List mode reads the zones and the current one; set mode changes the zone.
class TKVXTimezoneCommand : public TKVXCommand {
public:
  explicit TKVXTimezoneCommand(TSocketPtr Socket);
  static std::unique_ptr<TKVXTimezoneCommand> CreateSetZone(TSocketPtr Socket, std::string Zone);
  std::string Zone;
  std::string CurrentZone;
  // Filled in list mode only.
  std::vector<std::string> Zones;
  TTimezoneMode Mode = TTimezoneMode::List;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Reads (ReadSetting true) or writes one key of the controller's ini file.
class TKVXUpdateIniFileSetting : public TKVXCommand {
public:
  TKVXUpdateIniFileSetting(TSocketPtr Socket, bool ReadSetting, std::string Section,
                           std::string Key, std::string Value);
  std::string Section;
  std::string Key;
  // Sent in both modes; replaced by the controller's value in read mode.
  std::string Value;
  bool ReadSetting;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Starts (1) or stops (0) the controller's application log.
class TKVXControlAppLogCommand : public TKVXCommand {
public:
  TKVXControlAppLogCommand(TSocketPtr Socket, uint8_t Enable);
  uint8_t Enable;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Entry i of one list belongs to entry i of the other.
class TKVXGetAttributeList : public TKVXCommand {
public:
  explicit TKVXGetAttributeList(TSocketPtr Socket);
  std::vector<std::string> AttributeNames;
  std::vector<std::string> AttributeDescriptions;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Mode 0 queries, 1 starts and 2 stops data logging.
class TKVXDataLoggingControlCommand : public TKVXCommand {
public:
  TKVXDataLoggingControlCommand(TSocketPtr Socket, uint8_t Mode);
  uint8_t Mode;
  // 1 while logging is active.
  uint8_t State = 0;
  std::string FileName;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// The controller's description of one attribute, line by line.
class TKVXDescribeCommand : public TKVXCommand {
public:
  TKVXDescribeCommand(TSocketPtr Socket, std::string Attribute);
  std::string Attribute;
  std::vector<std::string> Lines;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
