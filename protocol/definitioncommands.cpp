/*
 * Commands for the controller's definitions (name, definition text and datatype per record) and
 * its encoder modes (an index and three action texts). The get commands send a bare code and build
 * a list from a count followed by that many records. The update and delete commands write their
 * fields after the code through WriteFields, in the order the controller reads them.
 */
#include "definitioncommands.h"

bool TKVXGetDefinitionsCommand::SendRequest() {
  TRequest Request(KVXCMD_GET_DEFINITIONS);
  return Send(Request);
}

bool TKVXGetDefinitionsCommand::ReadReply() {
  // A count of zero or below skips the loop, so the reply succeeds with an empty list.
  int32_t Count;
  if (!ReadI32(Count))
    return false;
  // The count only bounds the loop; records are kept as they arrive, so a
  // large count without the records behind it ends at the first failed read.
  for (int32_t I = 0; I < Count; ++I) {
    std::string Name, Definition, Datatype;
    if (!(ReadString(Name) && ReadString(Definition) && ReadString(Datatype)))
      return false;
    Definitions.Add(std::make_unique<TDefinition>(std::move(Name), std::move(Definition),
                                                  std::move(Datatype)));
  }
  return true;
}

TKVXUpdateDefinitionCommand::TKVXUpdateDefinitionCommand(TSocketPtr Socket, int32_t Index,
                                                         std::string Name, std::string Definition,
                                                         std::string Datatype)
    : TKVXEditCommand(std::move(Socket)), Index(Index), Name(std::move(Name)),
      Definition(std::move(Definition)), Datatype(std::move(Datatype)) {}

void TKVXUpdateDefinitionCommand::WriteFields(TRequest &Request) {
  // Index is four bytes here but one byte in the encoder mode commands. The strings go out in the
  // same order the get reply reads them.
  Request.I32(Index);
  WriteSocketString(Request, Name);
  WriteSocketString(Request, Definition);
  WriteSocketString(Request, Datatype);
}

TKVXDeleteDefinitionCommand::TKVXDeleteDefinitionCommand(TSocketPtr Socket, int32_t Index)
    : TKVXEditCommand(std::move(Socket)), Index(Index) {}

void TKVXDeleteDefinitionCommand::WriteFields(TRequest &Request) { Request.I32(Index); }

bool TKVXGetEncoderModesCommand::SendRequest() {
  TRequest Request(KVXCMD_GET_ENCODER_MODES);
  return Send(Request);
}

bool TKVXGetEncoderModesCommand::ReadReply() {
  uint8_t Count;
  // A one-byte count limits the list to at most 255 modes.
  if (!ReadU8(Count))
    return false;
  for (int I = 0; I < Count; ++I) {
    uint8_t Index;
    std::string Left, Right, Press;
    if (!(ReadU8(Index) && ReadString(Left) && ReadString(Right) && ReadString(Press)))
      return false;
    // The mode keeps the index sent in its record rather than the loop position, so gaps in the
    // controller's numbering survive.
    Modes.Add(std::make_unique<TEncoderMode>(Index, std::move(Left), std::move(Right),
                                             std::move(Press)));
  }
  return true;
}

TKVXUpdateEncoderModeCommand::TKVXUpdateEncoderModeCommand(TSocketPtr Socket, uint8_t Index,
                                                           std::string LeftAction,
                                                           std::string RightAction,
                                                           std::string PressAction)
    : TKVXEditCommand(std::move(Socket)), Index(Index), LeftAction(std::move(LeftAction)),
      RightAction(std::move(RightAction)), PressAction(std::move(PressAction)) {}

void TKVXUpdateEncoderModeCommand::WriteFields(TRequest &Request) {
  Request.U8(Index);
  WriteSocketString(Request, LeftAction);
  WriteSocketString(Request, RightAction);
  WriteSocketString(Request, PressAction);
}

TKVXDeleteEncoderModeCommand::TKVXDeleteEncoderModeCommand(TSocketPtr Socket, uint8_t Index)
    : TKVXEditCommand(std::move(Socket)), Index(Index) {}

void TKVXDeleteEncoderModeCommand::WriteFields(TRequest &Request) { Request.U8(Index); }
