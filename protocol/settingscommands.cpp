/*
 * Commands that list the controller's page-set files, time zones and attributes, read or write one
 * ini setting, switch the application and data logs, and fetch an attribute's description. Most
 * list replies are strings ended by an "<END>" entry and are then followed by a status. Each
 * ReadReply reads in the controller's order and returns false at the first failed read, which can
 * leave a list partly filled. The page-set and time zone lists are sorted once reading has
 * finished.
 */
#include "settingscommands.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

const std::string EndMarker = "<END>";

// Preserves the controller's order among names that differ only in case.
void SortIgnoringCase(std::vector<std::string> &List) {
  // The unsigned char parameters keep tolower's argument in range for bytes above 127. For
  // example, ["b", "A", "a"] becomes ["A", "a", "b"], with "A" kept ahead of "a" because the two
  // compare equal.
  std::stable_sort(List.begin(), List.end(), [](const std::string &A, const std::string &B) {
    return std::lexicographical_compare(
        A.begin(), A.end(), B.begin(), B.end(), [](unsigned char X, unsigned char Y) {
          return std::tolower(X) < std::tolower(Y);
        });
  });
}

// Result of the application log switch until its status arrives.
constexpr uint8_t AppLogNoStatus = 99;

} // namespace

TKVXGetPagesXMLListCommand::TKVXGetPagesXMLListCommand(TSocketPtr Socket)
    : TKVXCommand(std::move(Socket)) {}

bool TKVXGetPagesXMLListCommand::SendRequest() {
  return Send(TRequest(KVXCMD_GET_PAGES_XML_LIST));
}

bool TKVXGetPagesXMLListCommand::ReadReply() {
  std::string Item;
  if (!ReadString(Item))
    return false;
  // The first string names the file in use and is not put in XMLFiles.
  CurrentXML = ControllerFileName(Item);
  for (;;) {
    if (!ReadString(Item))
      return false;
    // An empty string also ends this list, and neither terminator is stored. This reply has no
    // status after it.
    if (Item == EndMarker || Item.empty())
      break;
    XMLFiles.push_back(ControllerFileName(Item));
  }
  SortIgnoringCase(XMLFiles);
  return true;
}

TKVXTimezoneCommand::TKVXTimezoneCommand(TSocketPtr Socket) : TKVXCommand(std::move(Socket)) {}

std::unique_ptr<TKVXTimezoneCommand> TKVXTimezoneCommand::CreateSetZone(TSocketPtr Socket,
                                                                        std::string Zone) {
  auto Command = std::make_unique<TKVXTimezoneCommand>(std::move(Socket));
  Command->Zone = std::move(Zone);
  Command->Mode = TTimezoneMode::Set;
  return Command;
}

bool TKVXTimezoneCommand::SendRequest() {
  TRequest Request(KVXCMD_TIMEZONE_CONTROL);
  // The mode byte is always sent; the zone string follows only in Set mode.
  Request.U8(static_cast<uint8_t>(Mode));
  if (Mode == TTimezoneMode::Set)
    WriteSocketString(Request, Zone);
  return Send(Request);
}

bool TKVXTimezoneCommand::ReadReply() {
  // The current zone comes first, then the available zones until the marker. An empty string is
  // stored as a zone here rather than ending the list.
  if (Mode == TTimezoneMode::List) {
    std::string Item;
    if (!ReadString(Item))
      return false;
    CurrentZone = Item;
    for (;;) {
      if (!ReadString(Item))
        return false;
      if (Item == EndMarker)
        break;
      Zones.push_back(Item);
    }
    SortIgnoringCase(Zones);
  }
  // Both modes end with a status, and it is given a longer wait than the default.
  return ReadStatus(TimezoneStatusTimeout) && Result() == 0;
}

TKVXUpdateIniFileSetting::TKVXUpdateIniFileSetting(TSocketPtr Socket, bool ReadSetting,
                                                   std::string Section, std::string Key,
                                                   std::string Value)
    : TKVXCommand(std::move(Socket)), Section(std::move(Section)), Key(std::move(Key)),
      Value(std::move(Value)), ReadSetting(ReadSetting) {}

bool TKVXUpdateIniFileSetting::SendRequest() {
  TRequest Request(KVXCMD_INIFILE_SETTING);
  Request.Bool(ReadSetting);
  WriteSocketString(Request, Section);
  WriteSocketString(Request, Key);
  WriteSocketString(Request, Value);
  return Send(Request);
}

bool TKVXUpdateIniFileSetting::ReadReply() {
  // In write mode no value comes back, and the reply is the status alone.
  if (ReadSetting) {
    // Value keeps what was sent unless the controller's value arrived whole.
    std::string Read;
    if (!ReadString(Read))
      return false;
    Value = std::move(Read);
  }
  return ReadStatus() && Result() == 0;
}

TKVXControlAppLogCommand::TKVXControlAppLogCommand(TSocketPtr Socket, uint8_t Enable)
    : TKVXCommand(std::move(Socket)), Enable(Enable) {}

bool TKVXControlAppLogCommand::SendRequest() {
  TRequest Request(KVXCMD_CONTROL_APPLOG);
  Request.U8(Enable);
  return Send(Request);
}

bool TKVXControlAppLogCommand::ReadReply() {
  // A status that never comes reads as a refusal.
  FResult = AppLogNoStatus;
  return ReadStatus() && Result() == 0;
}

TKVXGetAttributeList::TKVXGetAttributeList(TSocketPtr Socket) : TKVXCommand(std::move(Socket)) {}

bool TKVXGetAttributeList::SendRequest() { return Send(TRequest(KVXCMD_GET_ATTRIBUTE_LIST)); }

bool TKVXGetAttributeList::ReadReply() {
  for (;;) {
    std::string Name, Description;
    // Names and descriptions arrive in pairs, so the name paired with the marker is read and then
    // dropped.
    if (!ReadString(Name) || !ReadString(Description))
      return false;
    // The end is marked by the description alone.
    if (Description == EndMarker)
      break;
    AttributeNames.push_back(std::move(Name));
    AttributeDescriptions.push_back(std::move(Description));
  }
  // A status follows the marker, and the command succeeds only if the result is 0.
  return ReadStatus() && Result() == 0;
}

TKVXDataLoggingControlCommand::TKVXDataLoggingControlCommand(TSocketPtr Socket, uint8_t Mode)
    : TKVXCommand(std::move(Socket)), Mode(Mode) {}

bool TKVXDataLoggingControlCommand::SendRequest() {
  TRequest Request(KVXCMD_DATALOGGING_CONTROL);
  Request.U8(Mode);
  return Send(Request);
}

bool TKVXDataLoggingControlCommand::ReadReply() {
  // Query and start answer with the state and the log file, stop with the
  // state alone, anything else with the status alone.
  if (Mode <= 2 && !ReadU8(State))
    return false;
  // For example, mode 2 reads State but leaves FileName as it was, and mode 3 reads neither.
  if (Mode <= 1) {
    std::string Name;
    if (!ReadString(Name))
      return false;
    FileName = std::move(Name);
  }
  // Success here depends only on the status arriving; Result is not compared with 0.
  return ReadStatus();
}

TKVXDescribeCommand::TKVXDescribeCommand(TSocketPtr Socket, std::string Attribute)
    : TKVXCommand(std::move(Socket)), Attribute(std::move(Attribute)) {}

bool TKVXDescribeCommand::SendRequest() {
  TRequest Request(KVXCMD_DESCRIBE);
  WriteSocketString(Request, Attribute);
  return Send(Request);
}

bool TKVXDescribeCommand::ReadReply() {
  for (;;) {
    std::string Line;
    if (!ReadString(Line))
      return false;
    // Empty lines are kept, and only the marker ends the description.
    if (Line == EndMarker)
      break;
    Lines.push_back(std::move(Line));
  }
  // As with data logging, the status value is not checked.
  return ReadStatus();
}
