// Benchmarks register themselves here; the bench program runs them all.
// Every figure is a cost: the toolkit's time over the time of the limit, the
// least that the same work can take, measured side by side in the same run.
// Above 1 the toolkit is slower.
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

// One timed sample of one side: the seconds its work took.
using Sample = std::function<double()>;

struct Pairs {
  std::vector<double> Limit, Toolkit; // seconds per sample, in pair order
  std::vector<double> Costs;          // Toolkit / Limit, pair by pair
};

// Runs WarmUp untimed pairs, then Count pairs of one limit sample and one
// toolkit sample each, the side that goes first alternating from pair to
// pair, so that drift in the machine's speed falls on both sides alike.
Pairs RunPairs(const Sample &Limit, const Sample &Toolkit, int WarmUp, int Count);

double Median(std::vector<double> V);

// Prints the pairs' costs as min/median/max against Aim (the largest
// acceptable median cost; 0 for a figure shown only for comparison), and each
// side's median rate: PerSample units ("round trips", "MB") of work in one sample.
void Report(const std::string &What, const Pairs &P, double Aim, const char *Unit,
            double PerSample);

} // namespace bench
