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

class TCompositePagesList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(std::unique_ptr<TCompositePage> Item) { FItems.push_back(std::move(Item)); }
  // Null once the entry was taken over.
  TCompositePage *GetItem(int Index) const {
    return FItems.at(static_cast<std::size_t>(Index)).get();
  }
  // A reply handler takes the record over; the entry stays, empty.
  std::unique_ptr<TCompositePage> TakeItem(int Index) {
    return std::move(FItems.at(static_cast<std::size_t>(Index)));
  }

private:
  std::vector<std::unique_ptr<TCompositePage>> FItems;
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

// Sends a copy of the caller's record taken at construction.
class TKVXUpdateCompositePageCommand : public TKVXCommand {
public:
  TKVXUpdateCompositePageCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group,
                                 const TCompositePage &Composite);

  uint8_t Page = 0;
  uint8_t Group = 0;
  TCompositePage Composite;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXAddCompositePageCommand : public TKVXCommand {
public:
  TKVXAddCompositePageCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group,
                              const TCompositePage &Composite);

  uint8_t Page = 0;
  uint8_t Group = 0;
  TCompositePage Composite;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXDeleteCompositeGroupCommand : public TKVXCommand {
public:
  TKVXDeleteCompositeGroupCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group);

  uint8_t Page = 0;
  uint8_t Group = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXDeleteCompositePageCommand : public TKVXCommand {
public:
  TKVXDeleteCompositePageCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group, uint8_t Entry);

  uint8_t Page = 0;
  uint8_t Group = 0;
  uint8_t Entry = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXAddCompositeGroupCommand : public TKVXCommand {
public:
  TKVXAddCompositeGroupCommand(TSocketPtr Socket, uint8_t Page);

  uint8_t Page = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};

class TKVXChangeCompositeCommand : public TKVXCommand {
public:
  TKVXChangeCompositeCommand(TSocketPtr Socket, uint8_t Page, uint8_t Group, uint8_t Index);

  uint8_t Page = 0;
  uint8_t Group = 0;
  uint8_t Index = 0;

protected:
  bool SendRequest() override;
  bool ReadReply() override;
};
