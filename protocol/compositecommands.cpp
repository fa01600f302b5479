/*
 * Reads and writes composite wire records and builds the requests for composite groups and their
 * page entries. The two request commands send a code with the page (and group) and parse the reply
 * into Groups or Composites. The edit commands only supply, through WriteFields, the fields that
 * follow their code.
 */
#include "compositecommands.h"

bool TCompositePage::ReadFromSocket(const TSocketPtr &Socket) {
  constexpr int T = DefaultReplyTimeout;
  // The && chain stops at the first field that fails. With each real four bytes wide, the ten
  // fields are 1+1+7×4+1 = 31 bytes, which is WireSize. WriteToSocket must keep this order.
  return ReadSocketU8(Socket, Index, T) && ReadSocketU8(Socket, Page, T) &&
         ReadSocketI32(Socket, X, T) && ReadSocketI32(Socket, Y, T) &&
         ReadSocketReal(Socket, XScale, T) && ReadSocketReal(Socket, YScale, T) &&
         ReadSocketI32(Socket, HighlightX, T) && ReadSocketI32(Socket, HighlightY, T) &&
         ReadSocketU32(Socket, WarningId, T) && ReadSocketU8(Socket, MaxWarn, T);
}

void TCompositePage::WriteToSocket(TRequest &Request) const {
  Request.U8(Index);
  Request.U8(Page);
  Request.I32(X);
  Request.I32(Y);
  Request.Real(XScale);
  Request.Real(YScale);
  Request.I32(HighlightX);
  Request.I32(HighlightY);
  Request.U32(WarningId);
  Request.U8(MaxWarn);
}

TKVXRequestCompositeGroupsCommand::TKVXRequestCompositeGroupsCommand(TSocketPtr Socket,
                                                                     uint8_t Page)
    : TKVXCommand(std::move(Socket)), Page(Page) {}

bool TKVXRequestCompositeGroupsCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_COMPOSITE_GROUPS);
  Request.U8(Page);
  return Send(Request);
}

bool TKVXRequestCompositeGroupsCommand::ReadReply() {
  uint8_t N;
  if (!ReadU8(N))
    return false;
  // The reply holds only a count, so names are made from the index: 3 gives "Group 0", "Group 1",
  // "Group 2", and 0 gives an empty list.
  for (int I = 0; I < N; ++I)
    Groups.push_back("Group " + std::to_string(I));
  return true;
}

TKVXRequestCompositePagesCommand::TKVXRequestCompositePagesCommand(TSocketPtr Socket,
                                                                   uint8_t Page, uint8_t Group)
    : TKVXCommand(std::move(Socket)), Page(Page), Group(Group) {}

bool TKVXRequestCompositePagesCommand::SendRequest() {
  TRequest Request(KVXCMD_REQUEST_COMPOSITE_PAGES_FOR_GROUP);
  Request.U8(Page);
  Request.U8(Group);
  return Send(Request);
}

bool TKVXRequestCompositePagesCommand::ReadReply() {
  uint8_t Count;
  if (!ReadU8(Count))
    return false;
  for (int I = 0; I < Count; ++I) {
    auto Composite = std::make_unique<TCompositePage>();
    // A record cut off midway leaves its rest on the wire, so the connection is abandoned. Entries
    // read before the failure stay in Composites.
    if (!Composite->ReadFromSocket(Socket)) {
      AbandonConnection();
      return false;
    }
    Composites.Add(std::move(Composite));
  }
  return true;
}

TKVXDeleteCompositeGroupCommand::TKVXDeleteCompositeGroupCommand(TSocketPtr Socket, uint8_t Page,
                                                                 uint8_t Group)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Group(Group) {}

void TKVXDeleteCompositeGroupCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(Group);
}

TKVXDeleteCompositePageCommand::TKVXDeleteCompositePageCommand(TSocketPtr Socket, uint8_t Page,
                                                               uint8_t Group, uint8_t Entry)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Group(Group), Entry(Entry) {}

// The fields go out as Page, Group, Entry right after the code, and the controller reads them by
// position.
void TKVXDeleteCompositePageCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(Group);
  Request.U8(Entry);
}

TKVXAddCompositeGroupCommand::TKVXAddCompositeGroupCommand(TSocketPtr Socket, uint8_t Page)
    : TKVXEditCommand(std::move(Socket)), Page(Page) {}

void TKVXAddCompositeGroupCommand::WriteFields(TRequest &Request) { Request.U8(Page); }

TKVXChangeCompositeCommand::TKVXChangeCompositeCommand(TSocketPtr Socket, uint8_t Page,
                                                       uint8_t Group, uint8_t Index)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Group(Group), Index(Index) {}

void TKVXChangeCompositeCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(Group);
  Request.U8(Index);
}
