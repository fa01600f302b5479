// The controller's command protocol: the command base class, the wire
// encodings and the command codes. Every operation asked of the controller is
// one command object; the command thread runs it and hands it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/tcpclient.h"

using TSocketPtr = kvx::TcpClientPtr;

// A parameterless method of a window, always invoked in the GUI thread.
using TGUICallback = std::function<void()>;

constexpr uint16_t ProtocolVersion = 7;

// Time-out of a reply field unless a command says otherwise.
constexpr int DefaultReplyTimeout = 2000;

// Command codes; the names are constants of the toolkit and are never sent.
constexpr uint16_t KVXCMD_REQUEST_VERSION = 0;
constexpr uint16_t KVXCMD_REQUEST_CURRENT_PAGE = 1;
constexpr uint16_t KVXCMD_REQUEST_PAGE_LIST = 2;
constexpr uint16_t KVXCMD_SET_CURRENT_PAGE = 3;
constexpr uint16_t KVXCMD_REQUEST_GAUGELIST_FOR_PAGE = 4;
constexpr uint16_t KVXCMD_REQUEST_PROPERTIES_FOR_GAUGE = 5;
constexpr uint16_t KVXCMD_UPDATE_GAUGE_PROPERTY = 6;
constexpr uint16_t KVXCMD_GET_FILE = 7;
constexpr uint16_t KVXCMD_PUT_FILE = 8;
constexpr uint16_t KVXCMD_SET_ATTRIBUTE = 9;
constexpr uint16_t KVXCMD_EXECUTE_TOUCH_ACTION = 10;
constexpr uint16_t KVXCMD_ADD_NEW_GAUGE = 11;
constexpr uint16_t KVXCMD_DELETE_GAUGE = 12;
constexpr uint16_t KVXCMD_ADD_NEW_PAGE = 13;
constexpr uint16_t KVXCMD_DELETE_PAGE = 14;
constexpr uint16_t KVXCMD_REQUEST_COMPOSITE_GROUPS = 15;
constexpr uint16_t KVXCMD_REQUEST_COMPOSITE_PAGES_FOR_GROUP = 16;
constexpr uint16_t KVXCMD_UPDATE_COMPOSITE_PAGE_DEF = 17;
constexpr uint16_t KVXCMD_ADD_COMPOSITE_PAGE_DEF = 18;
constexpr uint16_t KVXCMD_DELETE_COMPOSITE_GROUP = 19;
constexpr uint16_t KVXCMD_DELETE_COMPOSITE_PAGE = 20;
constexpr uint16_t KVXCMD_ADD_COMPOSITE_GROUP = 21;
constexpr uint16_t KVXCMD_CHANGE_COMPOSITE = 22;
constexpr uint16_t KVXCMD_GET_IMAGE_LIST = 23;
constexpr uint16_t KVXCMD_UPDATE_PAGE_NAME = 24;
constexpr uint16_t KVXCMD_UPDATE_GAUGE_NAME = 25;
constexpr uint16_t KVXCMD_GET_PAGES_XML_LIST = 26;
constexpr uint16_t KVXCMD_SET_PAGES_XML = 27;
constexpr uint16_t KVXCMD_REBOOT_DEVICE = 28;
constexpr uint16_t KVXCMD_GET_DEFINITIONS = 29;
constexpr uint16_t KVXCMD_UPDATE_DEFINITION = 30;
constexpr uint16_t KVXCMD_DELETE_DEFINITION = 31;
constexpr uint16_t KVXCMD_SAVE_XML = 32;
constexpr uint16_t KVXCMD_UPDATE_PAGE_DIMENSIONS = 33;
constexpr uint16_t KVXCMD_SEND_GAUGE_DELTA = 34;
constexpr uint16_t KVXCMD_DUPLICATE_CURRENT_PAGE = 35;
constexpr uint16_t KVXCMD_SWAP_PAGES = 36;
constexpr uint16_t KVXCMD_EXPORT_PAGE = 37;
constexpr uint16_t KVXCMD_IMPORT_PAGE = 38;
constexpr uint16_t KVXCMD_EXPORT_GAUGE = 39;
constexpr uint16_t KVXCMD_IMPORT_GAUGE = 40;
constexpr uint16_t KVXCMD_TIMEZONE_CONTROL = 41;
constexpr uint16_t KVXCMD_CREATE_IMAGE_VAULT = 42;
constexpr uint16_t KVXCMD_SET_STARTUP_PAGE = 43;
constexpr uint16_t KVXCMD_SWAP_GAUGES = 44;
constexpr uint16_t KVXCMD_DUPLICATE_GAUGE = 45;
constexpr uint16_t KVXCMD_INIFILE_SETTING = 47;
constexpr uint16_t KVXCMD_EXECUTE_SCREEN_TOUCH = 48;
constexpr uint16_t KVXCMD_GET_DIRECTORY_LIST = 49;
constexpr uint16_t KVXCMD_UPDATE_KERNEL = 50;
constexpr uint16_t KVXCMD_CONTROL_APPLOG = 51;
constexpr uint16_t KVXCMD_GET_ATTRIBUTE_LIST = 52;
constexpr uint16_t KXVCMD_LOGOUT = 53;
constexpr uint16_t KVXCMD_GET_ENCODER_MODES = 54;
constexpr uint16_t KVXCMD_UPDATE_ENCODER_MODE = 55;
constexpr uint16_t KVXCMD_DELETE_ENCODER_MODE = 56;
constexpr uint16_t KVXCMD_RECOMPILE_DATA_ROW_SCRIPT = 57;
constexpr uint16_t KVXCMD_DATALOGGING_CONTROL = 58;
constexpr uint16_t KVXCMD_DESCRIBE = 59;

// A request assembled in memory and sent with one send. A string too long for
// the wire marks the request invalid, and an invalid request is never sent.
class TRequest {
public:
  explicit TRequest(uint16_t Code);
  void U8(uint8_t V);
  void U16(uint16_t V);
  void U32(uint32_t V);
  void I32(int32_t V);
  void Bool(bool V) { U8(V ? 1 : 0); }
  void Real(float V);
  void Bytes(const void *Data, std::size_t Length);
  // A u32 size followed by the bytes.
  void FileData(const std::string &Data);
  void Invalidate() { FValid = false; }
  bool Valid() const { return FValid; }
  const std::string &Data() const { return FData; }

private:
  std::string FData;
  bool FValid = true;
};

// Appends S as a u16 length and its bytes; refuses (and invalidates the
// request) a string longer than 65535 bytes rather than truncate it.
bool WriteSocketString(TRequest &Request, const std::string &S);
// Reads a u16 length and that many bytes. S is left empty when either read fails.
bool ReadSocketString(const TSocketPtr &Socket, std::string &S, int Timeout);

// Reads of one reply field: exactly its bytes within Timeout, which restarts
// whenever data arrives. V is left as it was when they do not all arrive.
bool ReadSocketU8(const TSocketPtr &Socket, uint8_t &V, int Timeout);
bool ReadSocketU16(const TSocketPtr &Socket, uint16_t &V, int Timeout);
bool ReadSocketU32(const TSocketPtr &Socket, uint32_t &V, int Timeout);
bool ReadSocketI32(const TSocketPtr &Socket, int32_t &V, int Timeout);
bool ReadSocketReal(const TSocketPtr &Socket, float &V, int Timeout);

// The part of a controller path after its last backslash or slash (the whole
// path when it has neither).
std::string ControllerFileName(const std::string &Path);

// Every reply time-out passes through here; tests shrink them, the program never does.
int ReplyTimeout(int Milliseconds);
void SetReplyTimeoutScaleForTests(double Scale);

class TCommandThread;

// Received file bytes. Grows with realloc, which moves large blocks by
// remapping their pages instead of copying them, so a download that grows
// step by step touches its memory about once.
class TByteBuffer {
public:
  TByteBuffer() = default;
  ~TByteBuffer();
  TByteBuffer(const TByteBuffer &) = delete;
  TByteBuffer &operator=(const TByteBuffer &) = delete;

  // Bytes past the old size are undefined until written. Throws std::bad_alloc.
  void resize(std::size_t Size);
  // Resizes down to what is in use.
  void shrink(std::size_t Size) { FSize = Size < FSize ? Size : FSize; }
  char *data() { return FData; }
  const char *data() const { return FData; }
  std::size_t size() const { return FSize; }
  std::size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  std::string str() const { return std::string(FData ? FData : "", FSize); }
  bool operator==(const std::string &Other) const {
    return Other.size() == FSize && (FSize == 0 || Other.compare(0, FSize, FData, FSize) == 0);
  }
  bool operator!=(const std::string &Other) const { return !(*this == Other); }

private:
  char *FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FCapacity = 0;
};

// A list of the records a reply brought; the list owns them.
template <class T> class TRecordList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(std::unique_ptr<T> Item) { FItems.push_back(std::move(Item)); }
  T *GetItem(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }

protected:
  std::vector<std::unique_ptr<T>> FItems;
};

// The one controller connection, owned by the connection logic and lent to
// every command; none while disconnected. Used in the GUI thread only (a
// finished firmware update clears it through the hand-over).
extern TSocketPtr DeviceSocket;

class TKVXCommand {
public:
  explicit TKVXCommand(TSocketPtr Socket);
  virtual ~TKVXCommand();
  TKVXCommand(const TKVXCommand &) = delete;
  TKVXCommand &operator=(const TKVXCommand &) = delete;

  uint16_t CommandCode = 0;
  TGUICallback GUICallback;
  TGUICallback ProgressFunction;
  std::string ProgressValue;

  uint8_t Result() const { return FResult; }
  bool CommandResult() const { return FCommandResult; }

  // Command thread only: writes the request, reads the reply, records success.
  bool Execute();
  // True while the command holds a connection that is open and still in step.
  bool HasSocket() const;
  // The connection the command was built with (none while disconnected).
  const TSocketPtr &SocketUsed() const { return Socket; }
  // Hands Text to ProgressFunction in the GUI thread and waits for it.
  void ReportProgress(const std::string &Text, TCommandThread *Thread);

protected:
  virtual bool SendRequest() = 0;
  virtual bool ReadReply() = 0;

  // Sends an assembled request; false (nothing sent) for an invalid one.
  bool Send(const TRequest &Request);

  // Field reads under the reply rule: each read has its own time-out, and a
  // read that fails leaves the connection out of step, so it is marked unusable.
  bool ReadU8(uint8_t &V, int Timeout = DefaultReplyTimeout);
  bool ReadU16(uint16_t &V, int Timeout = DefaultReplyTimeout);
  bool ReadU32(uint32_t &V, int Timeout = DefaultReplyTimeout);
  bool ReadI32(int32_t &V, int Timeout = DefaultReplyTimeout);
  bool ReadBool(bool &V, int Timeout = DefaultReplyTimeout);
  bool ReadReal(float &V, int Timeout = DefaultReplyTimeout);
  bool ReadString(std::string &S, int Timeout = DefaultReplyTimeout);
  bool ReadBytes(void *Data, std::size_t Length, int Timeout = DefaultReplyTimeout);
  // Reads the status byte into Result.
  bool ReadStatus(int Timeout = DefaultReplyTimeout) { return ReadU8(FResult, Timeout); }
  // Receives what arrives of up to Length bytes within one wait (for streams
  // read in pieces); 0 means the wait failed and the connection is marked.
  std::size_t ReceiveSome(void *Data, std::size_t Length, int Timeout);
  // The stream cannot be trusted any more (a reply that was only half read).
  void AbandonConnection();

  TSocketPtr Socket;
  uint8_t FResult = 0;

private:
  // Passes a read's outcome on; a failed read abandons the connection.
  bool Arrived(bool Read);

  bool FCommandResult = false;
};

// Whether the status byte decides success, or is only stored in Result.
enum class TEditSuccess { AnyStatus, ZeroStatus };

// The shape of every command that changes something on the controller and is
// answered by one status byte: the code and the command's own fields out, the
// status back within a fixed time-out. A member declares its fields, takes
// them all in its constructor and writes them in WriteFields.
template <uint16_t Code, TEditSuccess Success, int StatusTimeout = DefaultReplyTimeout>
class TKVXEditCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

protected:
  bool SendRequest() final {
    TRequest Request(Code);
    WriteFields(Request);
    return Send(Request);
  }
  bool ReadReply() final {
    if (!ReadLeadingFields() || !ReadStatus(StatusTimeout))
      return false;
    return Success == TEditSuccess::AnyStatus || Result() == 0;
  }
  // The request fields after the code.
  virtual void WriteFields(TRequest &) {}
  // Reply fields ahead of the status byte.
  virtual bool ReadLeadingFields() { return true; }
};

// The command classes, by group.
#include "querycommands.h"
#include "filecommands.h"
#include "compositecommands.h"
#include "editcommands.h"
#include "settingscommands.h"
#include "definitioncommands.h"
#include "progresscommands.h"
