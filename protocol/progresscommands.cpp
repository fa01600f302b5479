#include "progresscommands.h"

#include <atomic>
#include <memory>
#include <utility>

#include "cmdthread.h"

namespace {

std::string UpdateProgressText(uint32_t Size, uint32_t Done, const std::string &Name,
                               const std::string &Index, const std::string &Total) {
  return std::to_string(Size) + "," + std::to_string(Done) + "," + Name + "," + Index + "," +
         Total;
}

} // namespace

TKVXSaveXMLCommand::TKVXSaveXMLCommand(TSocketPtr Socket, std::string FileName, int32_t PageCount)
    : TKVXCommand(std::move(Socket)), FileName(std::move(FileName)), PageCount(PageCount) {}

bool TKVXSaveXMLCommand::SendRequest() {
  TRequest Request(KVXCMD_SAVE_XML);
  WriteSocketString(Request, FileName);
  return Send(Request);
}

bool TKVXSaveXMLCommand::ReadReply() {
  for (int32_t Remaining = PageCount; Remaining > 0; --Remaining) {
    if (!ReadStatus(SavePageTimeout))
      return false;
    ReportProgress(std::to_string(PageCount - Remaining), CommandThread);
  }
  // The bytes' values do not decide success; they are only kept in Result.
  return ReadStatus(SaveStatusTimeout);
}

bool TKVXCreateImageVaultCommand::SendRequest() {
  return Send(TRequest(KVXCMD_CREATE_IMAGE_VAULT));
}

bool TKVXCreateImageVaultCommand::ReadReply() {
  uint16_t Count;
  if (!ReadU16(Count))
    return false;
  const std::string Files = "FILES," + std::to_string(Count) + ",";
  for (unsigned Confirmed = 1; Confirmed <= Count; ++Confirmed) {
    if (!ReadStatus(VaultFileTimeout))
      return false;
    ReportProgress(Files + std::to_string(Confirmed), CommandThread);
  }
  uint8_t Percent;
  do {
    if (!ReadU8(Percent, VaultCompressionTimeout))
      return false;
    ReportProgress("COMPRESSION," + std::to_string(Percent), CommandThread);
  } while (Percent < 100);
  return ReadStatus() && Result() == 0;
}

TKVXUpdateSoftwareCommand::TKVXUpdateSoftwareCommand(TSocketPtr Socket)
    : TKVXCommand(std::move(Socket)) {}

bool TKVXUpdateSoftwareCommand::SendRequest() { return Send(TRequest(KVXCMD_UPDATE_KERNEL)); }

bool TKVXUpdateSoftwareCommand::ReadReply() {
  uint32_t Total, Size;
  std::string Name;
  if (!ReadU32(Total, UpdateHeaderTimeout) || !ReadString(Name) ||
      !ReadU32(Size, UpdateHeaderTimeout))
    return false;
  const std::string TotalText = std::to_string(static_cast<int32_t>(Total));
  // A 32-bit counter, unsigned so that it wraps rather than overflows.
  uint32_t Index = 0;
  auto IndexText = [&] { return std::to_string(static_cast<int32_t>(Index)); };

  ReportProgress(UpdateProgressText(Size, 0, Name, IndexText(), TotalText), CommandThread);
  while (Name != UpdateEndName) {
    if (Name == UpdateExtractName) {
      std::string Extracted;
      do {
        if (!ReadString(Extracted, UpdateExtractTimeout))
          return false;
        ReportProgress(UpdateProgressText(Size, Size, ControllerFileName(Extracted), "1", "1"),
                       CommandThread);
      } while (Extracted != UpdateExtractedName);
      // No size follows an extraction, and it is not a file of its own.
      if (!ReadString(Name, UpdateHeaderTimeout))
        return false;
      continue;
    }
    // The first value only starts the file; a 0 ends it and is reported too.
    uint32_t Done;
    if (!ReadU32(Done, UpdateProgressTimeout))
      return false;
    while (Done != 0) {
      if (!ReadU32(Done, UpdateProgressTimeout))
        return false;
      ReportProgress(UpdateProgressText(Size, Done, Name, IndexText(), TotalText), CommandThread);
    }
    if (!ReadString(Name, UpdateHeaderTimeout))
      return false;
    if (Name != UpdateEndName && Name != UpdateExtractName && !ReadU32(Size, UpdateHeaderTimeout))
      return false;
    ++Index;
  }

  ReportProgress(UpdateProgressText(0, 0, Name, IndexText(), TotalText), CommandThread);
  // The restarting controller may close the connection instead of answering:
  // only a status that never came is a failure.
  bool TimedOut = !ReadStatus(UpdateFinalStatusTimeout) &&
                  Socket->LastError() == kvx::TcpClient::TimeoutError;
  // The controller restarts either way: nothing more goes over this connection.
  AbandonConnection();
  // DeviceSocket belongs to the GUI thread: give it up there.
  CommandThread->Synchronize([] { DeviceSocket.reset(); });
  return !TimedOut;
}
