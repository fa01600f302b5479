// Page and gauge editing commands.
#pragma once

#include "kvxprotocol.h"

// The page import and the gauge transfers read files on the controller's card.
constexpr int CardTransferStatusTimeout = 10000;

// Sends one action string. The status is stored in Result, and any value counts as success.
class TKVXExecuteTouchActionCommand
    : public TKVXEditCommand<KVXCMD_EXECUTE_TOUCH_ACTION, TEditSuccess::AnyStatus> {
public:
  TKVXExecuteTouchActionCommand(TSocketPtr Socket, std::string Action);
  std::string Action;

protected:
  void WriteFields(TRequest &Request) override;
};

// The status is stored, but any value counts as success.
class TKVXAddNewGaugeCommand : public TKVXEditCommand<KVXCMD_ADD_NEW_GAUGE, TEditSuccess::AnyStatus> {
public:
  TKVXAddNewGaugeCommand(TSocketPtr Socket, std::string GaugeType, std::string GaugeName);
  std::string GaugeType;
  std::string GaugeName;

protected:
  void WriteFields(TRequest &Request) override;
};

// Any status counts as success; the gauge is named by one byte.
class TKVXDeleteGaugeCommand : public TKVXEditCommand<KVXCMD_DELETE_GAUGE, TEditSuccess::AnyStatus> {
public:
  TKVXDeleteGaugeCommand(TSocketPtr Socket, uint8_t Gauge);
  uint8_t Gauge;

protected:
  void WriteFields(TRequest &Request) override;
};

// Has no fields, so its request is the code alone.
class TKVXAddPageCommand : public TKVXEditCommand<KVXCMD_ADD_NEW_PAGE, TEditSuccess::AnyStatus> {
public:
  explicit TKVXAddPageCommand(TSocketPtr Socket);
};

// Status 0: deleted; 1: only the last page may be deleted; 2: the page is a
// composite of another page; 3: the always page; other values: refused.
class TKVXDeletePageCommand : public TKVXEditCommand<KVXCMD_DELETE_PAGE, TEditSuccess::ZeroStatus> {
public:
  // Under ZeroStatus only status 0 makes Execute return true. With the statuses listed above,
  // Execute returns false, and the value stays readable through Result.
  TKVXDeletePageCommand(TSocketPtr Socket, uint8_t Page);
  uint8_t Page;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXUpdatePageNameCommand
    : public TKVXEditCommand<KVXCMD_UPDATE_PAGE_NAME, TEditSuccess::AnyStatus> {
public:
  TKVXUpdatePageNameCommand(TSocketPtr Socket, uint8_t Page, std::string Name, std::string Script,
                            bool Carousel, bool PassThrough);
  uint8_t Page;
  std::string Name;
  std::string Script;
  // Carousel and PassThrough each go out as one byte: 1 for true, 0 for false.
  bool Carousel;
  bool PassThrough;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXUpdateGaugeNameCommand
    : public TKVXEditCommand<KVXCMD_UPDATE_GAUGE_NAME, TEditSuccess::AnyStatus> {
public:
  TKVXUpdateGaugeNameCommand(TSocketPtr Socket, uint8_t Page, uint8_t Gauge, std::string Name);
  uint8_t Page;
  uint8_t Gauge;
  std::string Name;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXSetPagesXMLCommand : public TKVXEditCommand<KVXCMD_SET_PAGES_XML, TEditSuccess::AnyStatus> {
public:
  TKVXSetPagesXMLCommand(TSocketPtr Socket, std::string FileName);
  // A single length-prefixed string is the whole body of the request.
  std::string FileName;

protected:
  void WriteFields(TRequest &Request) override;
};

// Takes the base constructor as it is: only the code is sent, and any status that arrives counts
// as success.
class TKVXRebootDeviceCommand : public TKVXEditCommand<KVXCMD_REBOOT_DEVICE, TEditSuccess::AnyStatus> {
public:
  using TKVXEditCommand::TKVXEditCommand;
};

class TKVXUpdatePageDimensionsCommand
    : public TKVXEditCommand<KVXCMD_UPDATE_PAGE_DIMENSIONS, TEditSuccess::AnyStatus> {
public:
  TKVXUpdatePageDimensionsCommand(TSocketPtr Socket, int32_t Width, int32_t Height,
                                  std::string GlobalScript, std::string StartupScript,
                                  std::string DataRowScript, std::string EngineMapsGroup);
  // Width and Height are signed 32-bit values and are written with I32.
  int32_t Width;
  int32_t Height;
  std::string GlobalScript;
  std::string StartupScript;
  std::string DataRowScript;
  std::string EngineMapsGroup;

protected:
  void WriteFields(TRequest &Request) override;
};

// Moves a gauge; the reply gives its position after the move.
class TKVXSendGaugeDeltaCommand
    : public TKVXEditCommand<KVXCMD_SEND_GAUGE_DELTA, TEditSuccess::AnyStatus> {
public:
  TKVXSendGaugeDeltaCommand(TSocketPtr Socket, uint8_t Page, uint8_t Gauge, int32_t DeltaX,
                            int32_t DeltaY);
  // Signed, so a move can go either way on each axis.
  int32_t DeltaX;
  int32_t DeltaY;
  uint8_t Page;
  uint8_t Gauge;
  // These are read from the reply. Each read leaves its target unchanged on failure, so after a
  // reply that breaks off at NewY, NewX holds its value while NewY stays 0.
  int32_t NewX = 0;
  int32_t NewY = 0;

protected:
  void WriteFields(TRequest &Request) override;
  // Reads NewX and NewY ahead of the status byte, matching the order of the reply.
  bool ReadLeadingFields() override;
};

class TKVXDuplicateCurrentPageCommand
    : public TKVXEditCommand<KVXCMD_DUPLICATE_CURRENT_PAGE, TEditSuccess::AnyStatus> {
public:
  explicit TKVXDuplicateCurrentPageCommand(TSocketPtr Socket);
};

class TKVXSwapPagesCommand : public TKVXEditCommand<KVXCMD_SWAP_PAGES, TEditSuccess::AnyStatus> {
public:
  TKVXSwapPagesCommand(TSocketPtr Socket, uint8_t PageA, uint8_t PageB);
  uint8_t PageA;
  uint8_t PageB;

protected:
  void WriteFields(TRequest &Request) override;
};

// A non-zero status fails the command; the status is awaited for the default time-out only.
class TKVXExportPageCommand : public TKVXEditCommand<KVXCMD_EXPORT_PAGE, TEditSuccess::ZeroStatus> {
public:
  TKVXExportPageCommand(TSocketPtr Socket, uint8_t Page, std::string FileName);
  uint8_t Page;
  std::string FileName;

protected:
  void WriteFields(TRequest &Request) override;
};

// Waits up to CardTransferStatusTimeout for the status instead of DefaultReplyTimeout. The wait
// passes through ReplyTimeout like every other read, so tests can scale it down.
class TKVXImportPageCommand
    : public TKVXEditCommand<KVXCMD_IMPORT_PAGE, TEditSuccess::ZeroStatus, CardTransferStatusTimeout> {
public:
  TKVXImportPageCommand(TSocketPtr Socket, std::string FileName);
  std::string FileName;

protected:
  void WriteFields(TRequest &Request) override;
};

// Uses the longer card time-out for its status, and a non-zero status fails the command.
class TKVXExportGaugeCommand
    : public TKVXEditCommand<KVXCMD_EXPORT_GAUGE, TEditSuccess::ZeroStatus, CardTransferStatusTimeout> {
public:
  TKVXExportGaugeCommand(TSocketPtr Socket, uint8_t Gauge, std::string FileName);
  std::string FileName;
  uint8_t Gauge;

protected:
  void WriteFields(TRequest &Request) override;
};

// Uses the longer card time-out, and a non-zero status fails the command.
class TKVXImportGaugeCommand
    : public TKVXEditCommand<KVXCMD_IMPORT_GAUGE, TEditSuccess::ZeroStatus, CardTransferStatusTimeout> {
public:
  TKVXImportGaugeCommand(TSocketPtr Socket, std::string FileName);
  std::string FileName;

protected:
  void WriteFields(TRequest &Request) override;
};

// A non-zero status fails the command.
class TKVXSetStartupPageCommand
    : public TKVXEditCommand<KVXCMD_SET_STARTUP_PAGE, TEditSuccess::ZeroStatus> {
public:
  TKVXSetStartupPageCommand(TSocketPtr Socket, uint8_t Page);
  uint8_t Page;

protected:
  void WriteFields(TRequest &Request) override;
};

// A non-zero status fails the command; the fields go out as page, then GaugeA, then GaugeB.
class TKVXSwapGaugesCommand : public TKVXEditCommand<KVXCMD_SWAP_GAUGES, TEditSuccess::ZeroStatus> {
public:
  TKVXSwapGaugesCommand(TSocketPtr Socket, uint8_t Page, uint8_t GaugeA, uint8_t GaugeB);
  uint8_t GaugeA;
  uint8_t GaugeB;
  uint8_t Page;

protected:
  void WriteFields(TRequest &Request) override;
};

// The page is kept for the caller; only the gauge goes out.
class TKVXDuplicateGaugeCommand
    : public TKVXEditCommand<KVXCMD_DUPLICATE_GAUGE, TEditSuccess::ZeroStatus> {
public:
  TKVXDuplicateGaugeCommand(TSocketPtr Socket, uint8_t Page, uint8_t Gauge);
  // Page is not written into the request.
  uint8_t Page;
  uint8_t Gauge;

protected:
  void WriteFields(TRequest &Request) override;
};

// Sends one gauge byte, and a non-zero status fails the command.
class TKVXExecuteScreenTouch
    : public TKVXEditCommand<KVXCMD_EXECUTE_SCREEN_TOUCH, TEditSuccess::ZeroStatus> {
public:
  TKVXExecuteScreenTouch(TSocketPtr Socket, uint8_t Gauge);
  uint8_t Gauge;

protected:
  void WriteFields(TRequest &Request) override;
};

// Has no fields, and any status counts as success.
class TKVXRecompileDataRowScriptCommand
    : public TKVXEditCommand<KVXCMD_RECOMPILE_DATA_ROW_SCRIPT, TEditSuccess::AnyStatus> {
public:
  explicit TKVXRecompileDataRowScriptCommand(TSocketPtr Socket);
};
