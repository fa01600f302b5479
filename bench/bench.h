// Benchmarks register themselves here; the bench program runs them all and
// prints figures measured side by side in one run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Entry {
  std::string Name;
  std::function<void()> Run;
};

std::vector<Entry> &Registry();

struct Register {
  Register(const std::string &Name, std::function<void()> Run) {
    Registry().push_back({Name, std::move(Run)});
  }
};

// Seconds taken by Body.
template <class F> double Seconds(F &&Body) {
  auto Start = std::chrono::steady_clock::now();
  Body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace bench
