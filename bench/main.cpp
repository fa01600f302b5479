/*
 * Keeps the benchmark registry and the shared measuring and reporting helpers. main runs each
 * registered benchmark and returns 1 if any threw.
 */
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace bench {

std::vector<Entry> &Registry() {
  // The function-local static is built on first use, so registrations in other files can add
  // entries during static initialisation in any order.
  static std::vector<Entry> All;
  return All;
}

Pairs RunPairs(const Sample &Limit, const Sample &Toolkit, int WarmUp, int Count) {
  Pairs P;
  for (int I = 0; I < WarmUp + Count; ++I) {
    double L, T;
    // The order alternates so neither side always runs first: pair 0 runs limit then toolkit, pair
    // 1 toolkit then limit.
    if (I % 2 == 0) {
      L = Limit();
      T = Toolkit();
    } else {
      T = Toolkit();
      L = Limit();
    }
    if (I < WarmUp)
      continue;
    P.Limit.push_back(L);
    P.Toolkit.push_back(T);
    // The cost is per pair, for example 0.3 s toolkit over 0.2 s limit gives 1.5.
    P.Costs.push_back(T / L);
  }
  return P;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  std::size_t N = V.size();
  // An even count averages the middle two, so {1,2,3,4} gives 2.5.
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

void Report(const std::string &What, const Pairs &P, double Aim, const char *Unit,
            double PerSample) {
  auto Range = std::minmax_element(P.Costs.begin(), P.Costs.end());
  double Cost = Median(P.Costs);
  // PerSample over the median seconds gives a rate, for example 2000 round trips in 0.1 s gives
  // 20000 /s.
  std::printf("  %-34s limit %8.0f %s  toolkit %8.0f %s\n", What.c_str(),
              PerSample / Median(P.Limit), Unit, PerSample / Median(P.Toolkit), Unit);
  std::printf("  %-34s cost min %.2f  median %.2f  max %.2f  ", "", *Range.first, Cost,
              *Range.second);
  if (Aim > 0)
    std::printf("(aim <= %.2f: %s)\n", Aim, Cost <= Aim ? "met" : "NOT MET");
  else
    std::printf("(for comparison; no aim)\n");
  std::fflush(stdout);
}

} // namespace bench

// Runs every benchmark, or those whose name contains the first argument.
int main(int argc, char **argv) {
  bool Failed = false;
  std::printf("cost = toolkit time / limit time for the same work, taken pair by pair\n"
              "(above 1 is slower); min/median/max over the pairs, the aim is on the median.\n");
  for (auto &E : bench::Registry()) {
    // An argument keeps only names containing it as a substring.
    if (argc > 1 && E.Name.find(argv[1]) == std::string::npos)
      continue;
    std::printf("== %s\n", E.Name.c_str());
    std::fflush(stdout);
    try {
      E.Run();
    } catch (const std::exception &X) {
      std::printf("  failed: %s\n", X.what());
      Failed = true;
    }
  }
  return Failed ? 1 : 0;
}
