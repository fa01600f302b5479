#include "bench.h"

#include <cstdio>
#include <cstring>

namespace bench {
std::vector<Entry> &Registry() {
  static std::vector<Entry> All;
  return All;
}
} // namespace bench

// Runs every benchmark, or those whose name contains the first argument.
int main(int argc, char **argv) {
  for (auto &E : bench::Registry()) {
    if (argc > 1 && E.Name.find(argv[1]) == std::string::npos)
      continue;
    std::printf("== %s\n", E.Name.c_str());
    std::fflush(stdout);
    E.Run();
  }
  return 0;
}
