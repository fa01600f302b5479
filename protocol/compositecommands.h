// Composite groups and composite page entries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kvxprotocol.h"

// One composite entry; its fields in wire order, 31 bytes without gaps.
class TCompositePage {
public:
  static constexpr std::size_t WireSize = 31;

  uint8_t Index = 0;
  uint8_t Page = 0;
  int32_t X = 0;
  int32_t Y = 0;
  float XScale = 0;
  float YScale = 0;
  int32_t HighlightX = 0;
  int32_t HighlightY = 0;
  uint32_t WarningId = 0;
  uint8_t MaxWarn = 0;

  // Reads the ten fields, each as its own receive with the reply time-out;
  // false at the first that does not arrive (the caller abandons the stream).
  bool ReadFromSocket(const TSocketPtr &Socket);
  // Appends the ten fields to a request.
  void WriteToSocket(TRequest &Request) const;
};

// GetItem gives null for an entry that was taken over.
class TCompositePagesList : public TRecordList<TCompositePage> {
public:
  // A reply handler takes the record over; the entry stays, empty.
  std::unique_ptr<TCompositePage> TakeItem(int Index) {
    return std::move(FItems.at(static_cast<std::size_t>(Index)));
  }
};

class TKVXRequestCompositeGroupsCommand : public TKVXCommand {
public:
  TKVXRequestCompositeGroupsCommand(TSocketPtr Socket, uint8_t Page);

  uint8_t Page = 0;
  // Named by the toolkit: the controller sends only their number.
  std::vector<std::string> Groups;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXRequestCompositePagesCommand : public TKVXCommand {
public:
  TKVXRequestCompositePagesCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group);

  uint8_t Page = 0;
  uint8_t Group = 0;
  TCompositePagesList Composites;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

// Sends one entry of a group: a copy of the caller's record taken at
// construction. Update and add differ only in their code.
template <uint16_t Code>
class TKVXCompositeRecordCommand : public TKVXEditCommand<Code, TEditSuccess::AnyStatus> {
public:
  TKVXCompositeRecordCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group,
                             const TCompositePage &Composite)
      : TKVXEditCommand<Code, TEditSuccess::AnyStatus>(std::move(Socket)), Page(Page),
        Group(Group), Composite(Composite) {}

  uint8_t Page;
  uint8_t Group;
  TCompositePage Composite;

protected:
  void WriteFields(TRequest &Request) override {
    Request.U8(Page);
    Request.U8(Group);
    Composite.WriteToSocket(Request);
  }
};

class TKVXUpdateCompositePageCommand
    : public TKVXCompositeRecordCommand<KVXCMD_UPDATE_COMPOSITE_PAGE_DEF> {
public:
  using TKVXCompositeRecordCommand::TKVXCompositeRecordCommand;
};

class TKVXAddCompositePageCommand : public TKVXCompositeRecordCommand<KVXCMD_ADD_COMPOSITE_PAGE_DEF> {
public:
  using TKVXCompositeRecordCommand::TKVXCompositeRecordCommand;
};

class TKVXDeleteCompositeGroupCommand
    : public TKVXEditCommand<KVXCMD_DELETE_COMPOSITE_GROUP, TEditSuccess::AnyStatus> {
public:
  TKVXDeleteCompositeGroupCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group);
  uint8_t Page;
  uint8_t Group;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXDeleteCompositePageCommand
    : public TKVXEditCommand<KVXCMD_DELETE_COMPOSITE_PAGE, TEditSuccess::AnyStatus> {
public:
  TKVXDeleteCompositePageCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group, uint8_t Entry);
  uint8_t Page;
  uint8_t Group;
  uint8_t Entry;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXAddCompositeGroupCommand
    : public TKVXEditCommand<KVXCMD_ADD_COMPOSITE_GROUP, TEditSuccess::AnyStatus> {
public:
  TKVXAddCompositeGroupCommand(TSocketPtr Socket, uint8_t Page);
  uint8_t Page;

protected:
  void WriteFields(TRequest &Request) override;
};

class TKVXChangeCompositeCommand
    : public TKVXEditCommand<KVXCMD_CHANGE_COMPOSITE, TEditSuccess::AnyStatus> {
public:
  TKVXChangeCompositeCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group, uint8_t Index);
  uint8_t Page;
  uint8_t Group;
  uint8_t Index;

protected:
  void WriteFields(TRequest &Request) override;
};
