#include "compositecommands.h"

#include <cstring>

namespace {

bool ReceiveField(const TSocketPtr &Socket, unsigned char *B, std::size_t N) {
  return Socket->RecvBufferEx(B, N, ReplyTimeout(DefaultReplyTimeout)) == N;
}

bool ReceiveU8(const TSocketPtr &Socket, uint8_t &V) { return ReceiveField(Socket, &V, 1); }

bool ReceiveU32(const TSocketPtr &Socket, uint32_t &V) {
  unsigned char B[4];
  if (!ReceiveField(Socket, B, 4))
    return false;
  V = uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
  return true;
}

bool ReceiveI32(const TSocketPtr &Socket, int32_t &V) {
  uint32_t U;
  if (!ReceiveU32(Socket, U))
    return false;
  V = static_cast<int32_t>(U);
  return true;
}

bool ReceiveReal(const TSocketPtr &Socket, float &V) {
  uint32_t U;
  if (!ReceiveU32(Socket, U))
    return false;
  std::memcpy(&V, &U, sizeof V);
  return true;
}

} // namespace

bool TCompositePage::ReadFromSocket(const TSocketPtr &Socket) {
  return ReceiveU8(Socket, Index) && ReceiveU8(Socket, Page) && ReceiveI32(Socket, X) &&
         ReceiveI32(Socket, Y) && ReceiveReal(Socket, XScale) && ReceiveReal(Socket, YScale) &&
         ReceiveI32(Socket, HighlightX) && ReceiveI32(Socket, HighlightY) &&
         ReceiveU32(Socket, WarningId) && ReceiveU8(Socket, MaxWarn);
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
    : TKVXCommand(std::move(Socket)), Page(Page), Group(Group) {}

bool TKVXDeleteCompositeGroupCommand::SendRequest() {
  TRequest Request(KVXCMD_DELETE_COMPOSITE_GROUP);
  Request.U8(Page);
  Request.U8(Group);
  return Send(Request);
}

bool TKVXDeleteCompositeGroupCommand::ReadReply() { return ReadStatus(); }

TKVXDeleteCompositePageCommand::TKVXDeleteCompositePageCommand(TSocketPtr Socket, uint8_t Page,
                                                               uint8_t Group, uint8_t Entry)
    : TKVXCommand(std::move(Socket)), Page(Page), Group(Group), Entry(Entry) {}

bool TKVXDeleteCompositePageCommand::SendRequest() {
  TRequest Request(KVXCMD_DELETE_COMPOSITE_PAGE);
  Request.U8(Page);
  Request.U8(Group);
  Request.U8(Entry);
  return Send(Request);
}

bool TKVXDeleteCompositePageCommand::ReadReply() { return ReadStatus(); }

TKVXAddCompositeGroupCommand::TKVXAddCompositeGroupCommand(TSocketPtr Socket, uint8_t Page)
    : TKVXCommand(std::move(Socket)), Page(Page) {}

bool TKVXAddCompositeGroupCommand::SendRequest() {
  TRequest Request(KVXCMD_ADD_COMPOSITE_GROUP);
  Request.U8(Page);
  return Send(Request);
}

bool TKVXAddCompositeGroupCommand::ReadReply() { return ReadStatus(); }

TKVXChangeCompositeCommand::TKVXChangeCompositeCommand(TSocketPtr Socket, uint8_t Page,
                                                       uint8_t Group, uint8_t Index)
    : TKVXCommand(std::move(Socket)), Page(Page), Group(Group), Index(Index) {}

bool TKVXChangeCompositeCommand::SendRequest() {
  TRequest Request(KVXCMD_CHANGE_COMPOSITE);
  Request.U8(Page);
  Request.U8(Group);
  Request.U8(Index);
  return Send(Request);
}

bool TKVXChangeCompositeCommand::ReadReply() { return ReadStatus(); }
