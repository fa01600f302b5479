// File download, upload and directory listing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

class TKVXGetFileCommand : public TKVXCommand {
public:
  TKVXGetFileCommand(TSocketPtr Socket, std::string RemoteName);

  std::string RemoteName;
  std::string LocalPath; // caller field: where the backup writes the bytes
  TByteBuffer Data;      // the bytes received, in order
  uint32_t Size = 0;     // as the controller announced it
  uint32_t Received = 0;
  // Caller field: sent on after the edited file was uploaded again. Whoever
  // handles the reply moves it on; otherwise it goes with this command.
  std::unique_ptr<TKVXCommand> FollowUpCommand;
  std::string TagText; // caller field: editor text for an empty file

  // The received bytes (all Size of them after a successful reply).
  void GetContents(std::string &S) const { S = Data.str(); }

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXPutFileCommand : public TKVXCommand {
public:
  // Copies the Size bytes at Data: the caller may change or free its buffer at once.
  TKVXPutFileCommand(TSocketPtr Socket, std::string RemoteName, const void *Data, uint32_t Size);
  // Takes the bytes over without copying them, for a caller that no longer needs them.
  TKVXPutFileCommand(TSocketPtr Socket, std::string RemoteName, std::string Data);

  std::string RemoteName;
  uint32_t Size = 0;
  std::string Data;
  std::unique_ptr<TKVXCommand> FollowUpCommand;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXGetDirectoryListCommand : public TKVXCommand {
public:
  TKVXGetDirectoryListCommand(TSocketPtr Socket, std::string Directory, std::string Mask);

  std::string Directory;
  std::string LocalPath; // caller field: the local folder a backup copies into
  std::string Mask;      // passed to the controller unchanged
  std::vector<std::string> Files;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
