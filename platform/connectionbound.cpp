#include "connectionbound.h"

#include <map>

namespace {

struct TEntry {
  std::function<void()> OnConnect;
  std::function<void()> OnDisconnect;
};

// Ordered by the enumeration, which is the switching order.
std::map<TConnectionBoundWindow, TEntry> &Entries() {
  static std::map<TConnectionBoundWindow, TEntry> E;
  return E;
}

} // namespace

void TConnectionBound::Register(TConnectionBoundWindow Window, std::function<void()> OnConnect,
                                std::function<void()> OnDisconnect) {
  Entries()[Window] = TEntry{std::move(OnConnect), std::move(OnDisconnect)};
}

void TConnectionBound::Unregister(TConnectionBoundWindow Window) { Entries().erase(Window); }

void TConnectionBound::Connect() {
  // A copy: a window may register or leave while the switching runs.
  auto All = Entries();
  for (auto &E : All)
    if (E.second.OnConnect)
      E.second.OnConnect();
}

void TConnectionBound::Disconnect() {
  auto All = Entries();
  for (auto &E : All)
    if (E.second.OnDisconnect)
      E.second.OnDisconnect();
}
