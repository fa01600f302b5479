// Definitions and encoder modes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

// One definition record: three strings, each taken by value in the constructor and moved into its
// field.
class TDefinition {
public:
  TDefinition(std::string Name, std::string Definition, std::string Datatype)
      : Name(std::move(Name)), Definition(std::move(Definition)), Datatype(std::move(Datatype)) {}

  std::string Name;
  std::string Definition; // the value text
  std::string Datatype;
};

// One encoder mode record: the controller's signed 32-bit mode number and three action strings,
// moved in from by-value parameters like TDefinition's.
class TEncoderMode {
public:
  TEncoderMode(int32_t Index, std::string LeftAction, std::string RightAction,
               std::string PressAction)
      : Index(Index), LeftAction(std::move(LeftAction)), RightAction(std::move(RightAction)),
        PressAction(std::move(PressAction)) {}

  int32_t Index = 0; // the mode number as the controller sent it
  std::string LeftAction;
  std::string RightAction;
  std::string PressAction;
};

// Owns each record through a unique_ptr, so a pointer from GetItem is valid only while this list,
// and the command holding it, lives.
class TDefinitionsList : public TRecordList<TDefinition> {};

class TEncoderModesList : public TRecordList<TEncoderMode> {};

class TKVXGetDefinitionsCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  // The records belong to this list and are destroyed with the command.
  TDefinitionsList Definitions;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Under AnyStatus the status byte is only stored in Result: whatever value arrives, the command
// succeeds once it has arrived.
class TKVXUpdateDefinitionCommand
    : public TKVXEditCommand<KVXCMD_UPDATE_DEFINITION, TEditSuccess::AnyStatus> {
public:
  TKVXUpdateDefinitionCommand(TSocketPtr Socket, int32_t Index, std::string Name,
                              std::string Definition, std::string Datatype);
  // The definition index is a signed 32-bit field, written with I32.
  int32_t Index;
  std::string Name;
  std::string Definition;
  std::string Datatype;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXDeleteDefinitionCommand
    : public TKVXEditCommand<KVXCMD_DELETE_DEFINITION, TEditSuccess::AnyStatus> {
public:
  TKVXDeleteDefinitionCommand(TSocketPtr Socket, int32_t Index);
  // Signed 32 bits, like the update command's Index.
  int32_t Index;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXGetEncoderModesCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  // The modes belong to this list and are destroyed with the command.
  TEncoderModesList Modes;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Unlike the other updates, a non-zero status fails it.
class TKVXUpdateEncoderModeCommand
    : public TKVXEditCommand<KVXCMD_UPDATE_ENCODER_MODE, TEditSuccess::ZeroStatus> {
public:
  TKVXUpdateEncoderModeCommand(TSocketPtr Socket, uint8_t Index, std::string LeftAction,
                               std::string RightAction, std::string PressAction);
  // A single byte here, so only modes 0 to 255 can be named, while TEncoderMode keeps its Index as
  // int32_t.
  uint8_t Index;
  std::string LeftAction;
  std::string RightAction;
  std::string PressAction;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXDeleteEncoderModeCommand
    : public TKVXEditCommand<KVXCMD_DELETE_ENCODER_MODE, TEditSuccess::AnyStatus> {
public:
  TKVXDeleteEncoderModeCommand(TSocketPtr Socket, uint8_t Index);
  // One byte, as in the update command.
  uint8_t Index;

protected:
  void WriteFields(TRequest &Request) override;
};
