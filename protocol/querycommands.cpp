/*
 * Request and reply pairs for asking the controller its version, current page, page list, gauges
 * and gauge properties, and for setting the current page, changing one gauge property and logging
 * out. Each SendRequest writes an opcode and then its arguments in order. Each ReadReply reads the
 * reply fields in exactly the order the controller sends them and stops at the first failed read,
 * so skipping or reordering one field would shift every later read. Several commands take their
 * page and gauge numbers from fields the caller sets after construction, and their result lists
 * are appended to without being cleared first.
 */
#include "querycommands.h"

bool TKVXGetVersionCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_VERSION);
  return Send(Request);
}

bool TKVXGetVersionCommand::ReadReply() {
  // The version comes first so that a mismatch can be caught before any field whose layout may
  // differ is read.
  if (!ReadU16(DeviceProtocolVersion))
    return false;
  if (DeviceProtocolVersion != ProtocolVersion) {
    // A controller of another version: the rest of its reply is left unread,
    // so nothing that follows on this connection can be trusted.
    AbandonConnection();
    return false;
  }
  // The fields between the name and the device id, and the trailing string, are read only to keep
  // the stream aligned; their values are thrown away.
  uint8_t Skip8;
  uint32_t Skip32;
  std::string SkipText;
  return ReadString(DeviceName) && ReadU8(Skip8) && ReadU8(Skip8) && ReadU32(Skip32) &&
         ReadU8(DeviceId) && ReadString(SkipText);
}

bool TKVXGetCurrentPageCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_CURRENT_PAGE);
  return Send(Request);
}

bool TKVXGetCurrentPageCommand::ReadReply() { return ReadU8(CurrentPage); }

bool TKVXGetPageListCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_PAGE_LIST);
  return Send(Request);
}

bool TKVXGetPageListCommand::ReadReply() {
  // PageCount arrives last in the header and sets how many page records follow.
  if (!(ReadI32(PageWidth) && ReadI32(PageHeight) && ReadU8(StartupPage) &&
        ReadString(GlobalScript) && ReadString(StartupScript) && ReadString(DataRowScript) &&
        ReadString(EngineMapsGroup) && ReadU8(PageCount)))
    return false;
  // A count of 0 leaves all four lists empty and still succeeds; a record is pushed only once all
  // five of its fields have been read, so the lists stay the same length even after a failure.
  for (int I = 0; I < PageCount; ++I) {
    uint8_t Skip, Carousel, PassThrough;
    std::string Name, Script;
    if (!(ReadU8(Skip) && ReadString(Name) && ReadString(Script) && ReadU8(Carousel) &&
          ReadU8(PassThrough)))
      return false;
    PageNames.push_back(std::move(Name));
    PageScripts.push_back(std::move(Script));
    // The flag byte becomes decimal text, for example 1 becomes "1".
    PageCarousels.push_back(std::to_string(Carousel));
    PagePassThroughs.push_back(std::to_string(PassThrough));
  }
  return true;
}

TKVXSetCurrentPageCommand::TKVXSetCurrentPageCommand(TSocketPtr Socket, uint8_t Page, bool Redraw)
    : TKVXCommand(std::move(Socket)), Page(Page), Redraw(Redraw) {}

bool TKVXSetCurrentPageCommand::SendRequest() {
  TRequest Request(KVXCMD_SET_CURRENT_PAGE);
  Request.U8(Page);
  Request.Bool(Redraw);
  return Send(Request);
}

bool TKVXSetCurrentPageCommand::ReadReply() { return ReadU8(ReplyByte); }

TKVXGetGaugeListCommand::TKVXGetGaugeListCommand(TSocketPtr Socket, bool SelectPage)
    : TKVXCommand(std::move(Socket)), SelectPage(SelectPage) {}

bool TKVXGetGaugeListCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_GAUGELIST_FOR_PAGE);
  Request.U8(Page);
  Request.Bool(SelectPage);
  return Send(Request);
}

bool TKVXGetGaugeListCommand::ReadReply() {
  uint8_t Count;
  if (!ReadU8(Count))
    return false;
  // Count is a single byte, so at most 255 gauges are read.
  for (int I = 0; I < Count; ++I) {
    auto Gauge = std::make_unique<TGauge>();
    uint8_t Skip;
    // The type travels before the name.
    if (!(ReadU8(Skip) && ReadString(Gauge->GaugeType) && ReadString(Gauge->GaugeName) &&
          ReadI32(Gauge->x) && ReadI32(Gauge->y) && ReadI32(Gauge->w) && ReadI32(Gauge->h)))
      return false;
    Gauges.Add(std::move(Gauge));
  }
  return true;
}

bool TKVXGetGaugePropertiesCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_PROPERTIES_FOR_GAUGE);
  Request.U8(Page);
  Request.U8(Gauge);
  return Send(Request);
}

bool TKVXGetGaugePropertiesCommand::ReadReply() {
  uint8_t Count;
  if (!ReadU8(Count))
    return false;
  for (int I = 0; I < Count; ++I) {
    auto Property = std::make_unique<TProperty>();
    uint8_t Skip;
    // Unlike a gauge, a property sends its name before its type.
    if (!(ReadU8(Skip) && ReadString(Property->PropertyName) &&
          ReadString(Property->PropertyType) && ReadString(Property->PropertyValue)))
      return false;
    Properties.Add(std::move(Property));
  }
  return true;
}

bool TKVXUpdateGaugePropertyCommand::SendRequest() {
  TRequest Request(KVXCMD_UPDATE_GAUGE_PROPERTY);
  Request.U8(Page);
  Request.U8(Gauge);
  WriteSocketString(Request, PropertyName);
  WriteSocketString(Request, PropertyValue);
  return Send(Request);
}

bool TKVXUpdateGaugePropertyCommand::ReadReply() {
  // A zero byte is the only success; any other value is kept in ReplyStatus and the command
  // returns false.
  return ReadU8(ReplyStatus) && ReplyStatus == 0;
}

bool TKVXLogoutCommand::SendRequest() {
  TRequest Request(KXVCMD_LOGOUT);
  return Send(Request);
}

bool TKVXLogoutCommand::ReadReply() { return ReadStatus() && Result() == 0; }
