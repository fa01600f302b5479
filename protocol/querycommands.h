// Version, page list, gauge list and gauge property queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

class TGauge {
public:
  std::string GaugeName;
  std::string GaugeType;
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

class TProperty {
public:
  std::string PropertyName;
  std::string PropertyType;
  std::string PropertyValue; // always text, whatever the type
};

class TGaugelist : public TRecordList<TGauge> {};

class TPropertiesList : public TRecordList<TProperty> {};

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

class TKVXGetCurrentPageCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  uint8_t CurrentPage = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXGetPageListCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  // One entry per page; the two flag lists hold each flag byte as decimal text.
  std::vector<std::string> PageNames;
  std::vector<std::string> PageScripts;
  std::vector<std::string> PageCarousels;
  std::vector<std::string> PagePassThroughs;
  uint8_t PageCount = 0;
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  uint8_t StartupPage = 0;
  std::string GlobalScript;
  std::string StartupScript;
  std::string DataRowScript;
  std::string EngineMapsGroup;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXSetCurrentPageCommand : public TKVXCommand {
public:
  TKVXSetCurrentPageCommand(TSocketPtr Socket, uint8_t Page, bool Redraw);

  uint8_t Page = 0;
  uint8_t ReplyByte = 0; // stored, its meaning is the controller's
  bool Redraw = false;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXGetGaugeListCommand : public TKVXCommand {
public:
  TKVXGetGaugeListCommand(TSocketPtr Socket, bool SelectPage);

  TGaugelist Gauges;
  uint8_t Page = 0; // set by the caller after construction
  bool SelectPage = false;

  uint8_t GaugeCount() const { return static_cast<uint8_t>(Gauges.Count()); }

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXGetGaugePropertiesCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  TPropertiesList Properties;
  uint8_t Gauge = 0; // both numbers set by the caller after construction
  uint8_t Page = 0;

  uint8_t PropertyCount() const { return static_cast<uint8_t>(Properties.Count()); }

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXUpdateGaugePropertyCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  // All four set by the caller after construction.
  uint8_t Page = 0;
  uint8_t Gauge = 0;
  std::string PropertyName;
  std::string PropertyValue;
  // The controller's verdict; it goes here, not to Result.
  uint8_t ReplyStatus = 0;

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
