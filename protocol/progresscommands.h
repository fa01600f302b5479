// Long operations that report progress.
#pragma once

#include <cstdint>
#include <string>

#include "kvxprotocol.h"

// Page save: one byte per page as the controller writes it, then the status.
constexpr int SavePageTimeout = 10000;
constexpr int SaveStatusTimeout = 20000;

// Image vault: one byte per file, then compression percentages.
constexpr int VaultFileTimeout = 10000;
constexpr int VaultCompressionTimeout = 4000;

// Firmware update: the controller fetches each file itself and reports on it;
// the final status comes while it prepares to restart.
constexpr int UpdateHeaderTimeout = 10000;
constexpr int UpdateProgressTimeout = 60000;
constexpr int UpdateExtractTimeout = 20000;
constexpr int UpdateFinalStatusTimeout = 120000;

// Names in the firmware stream that are states rather than files.
constexpr const char *UpdateEndName = "<END>";
constexpr const char *UpdateExtractName = "<EXTRACT>";
constexpr const char *UpdateExtractedName = "<EXTRACTED>";

// Saves the page set; progress is the 0-based number of the page just saved.
class TKVXSaveXMLCommand : public TKVXCommand {
public:
  TKVXSaveXMLCommand(TSocketPtr Socket, std::string FileName, int32_t PageCount);
  std::string FileName;
  // Not sent: the number of per-page bytes the reply carries.
  int32_t PageCount;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Progress "FILES,n,i" while files are collected, then "COMPRESSION,p".
class TKVXCreateImageVaultCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Progress "size,done,name,index,total". After a stream that reached its end
// the controller restarts, and DeviceSocket is cleared.
class TKVXUpdateSoftwareCommand : public TKVXCommand {
public:
  explicit TKVXUpdateSoftwareCommand(TSocketPtr Socket);

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
