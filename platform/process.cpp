#include "process.h"

#include <glibmm.h>

namespace kvx {

namespace {

std::function<void(const std::vector<std::string> &)> &Starter() {
  static std::function<void(const std::vector<std::string> &)> S;
  return S;
}

} // namespace

void StartProgram(const std::vector<std::string> &Arguments) {
  if (Starter()) {
    Starter()(Arguments);
    return;
  }
  // Without DO_NOT_REAP_CHILD, GLib reaps the child itself when it ends.
  Glib::spawn_async("", Arguments, Glib::SPAWN_DEFAULT);
}

void SetProgramStarterForTests(std::function<void(const std::vector<std::string> &)> S) {
  Starter() = std::move(S);
}

} // namespace kvx
