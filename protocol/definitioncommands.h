// Definitions and encoder modes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

class TDefinition {
public:
  TDefinition(std::string Name, std::string Definition, std::string Datatype)
      : Name(std::move(Name)), Definition(std::move(Definition)), Datatype(std::move(Datatype)) {}

  std::string Name;
  std::string Definition; // the value text
  std::string Datatype;
};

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

class TDefinitionsList : public TRecordList<TDefinition> {};

class TEncoderModesList : public TRecordList<TEncoderMode> {};

class TKVXGetDefinitionsCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  TDefinitionsList Definitions;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXUpdateDefinitionCommand : public TKVXCommand {
public:
  TKVXUpdateDefinitionCommand(TSocketPtr Socket, int32_t Index, std::string Name,
                              std::string Definition, std::string Datatype);

  int32_t Index = 0;
  std::string Name;
  std::string Definition;
  std::string Datatype;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXDeleteDefinitionCommand : public TKVXCommand {
public:
  TKVXDeleteDefinitionCommand(TSocketPtr Socket, int32_t Index);

  int32_t Index = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXGetEncoderModesCommand : public TKVXCommand {
public:
  using TKVXCommand::TKVXCommand;

  TEncoderModesList Modes;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXUpdateEncoderModeCommand : public TKVXCommand {
public:
  TKVXUpdateEncoderModeCommand(TSocketPtr Socket, uint8_t Index, std::string LeftAction,
                               std::string RightAction, std::string PressAction);

  uint8_t Index = 0;
  std::string LeftAction;
  std::string RightAction;
  std::string PressAction;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXDeleteEncoderModeCommand : public TKVXCommand {
public:
  TKVXDeleteEncoderModeCommand(TSocketPtr Socket, uint8_t Index);

  uint8_t Index = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
