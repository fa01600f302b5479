// Patching a 32 MiB kernel image with a new boot logo (zipping the bitmap,
// finding the marker, writing a synced temporary and renaming it) against cp
// of the same image, measured side by side in rounds of one run each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <glibmm.h>

#include "app/bootpatch.h"

namespace {

constexpr std::size_t KernelSize = 32u << 20;
constexpr std::size_t MarkerAt = 16u << 20;
constexpr uint32_t Capacity = 4u << 20;
constexpr int WarmUp = 2;
constexpr int Rounds = 11;

void PutLe32(std::string &B, std::size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    B[At + I] = static_cast<char>(V >> (8 * I));
}

std::string SyntheticKernel() {
  std::string K(KernelSize, '\0');
  uint32_t Seed = 1;
  for (auto &C : K) {
    Seed = Seed * 1103515245u + 12345u;
    C = static_cast<char>(0x80 | (Seed >> 24));
  }
  PutLe32(K, MarkerAt - 9, 1000);
  PutLe32(K, MarkerAt - 5, Capacity);
  K.replace(MarkerAt, 15, "BOOT_LOGO_START");
  return K;
}

// 800 x 480 pixels of 32 bits behind a bitmap header, a colour gradient.
std::string SyntheticBitmap() {
  std::string B = "BM" + std::string(52, '\0');
  B.reserve(54 + 800 * 480 * 4);
  for (int Y = 0; Y < 480; ++Y)
    for (int X = 0; X < 800; ++X)
      B += std::string{static_cast<char>(X), static_cast<char>(Y), static_cast<char>(X ^ Y), '\xff'};
  return B;
}

void WriteFile(const std::string &Path, const std::string &Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

template <class F> double Seconds(F &&Body) {
  auto Start = std::chrono::steady_clock::now();
  Body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace

int main() {
  std::string Base = Glib::get_tmp_dir() + "/kvxpatchbenchXXXXXX";
  std::vector<char> Template(Base.begin(), Base.end());
  Template.push_back('\0');
  if (!::mkdtemp(Template.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string Folder = Template.data();
  std::string Kernel = Folder + "/kernel.img";
  std::string Copy = Folder + "/copy.img";
  std::string Bitmap = Folder + "/logo.bmp";
  WriteFile(Kernel, SyntheticKernel());
  WriteFile(Bitmap, SyntheticBitmap());

  // The first press zips the bitmap; a second one takes the archive it made.
  auto Patch = [&](const std::string &From) {
    std::string Image = From;
    if (!PatchBootImage(Kernel, Image, [](const std::string &) {})) {
      std::fprintf(stderr, "patch refused\n");
      std::exit(1);
    }
  };
  std::string Archive = Folder + "/logo.zip";
  auto Cp = [&] {
    int Status = -1;
    Glib::spawn_sync("", std::vector<std::string>{"cp", Kernel, Copy}, Glib::SPAWN_SEARCH_PATH,
                     Glib::SlotSpawnChildSetup(), nullptr, nullptr, &Status);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
      std::fprintf(stderr, "cp failed\n");
      std::exit(1);
    }
  };
  const std::function<void()> Runs[] = {Cp, [&] { Patch(Bitmap); }, [&] { Patch(Archive); }};
  const char *const Names[] = {"cp", "patch, bitmap zipped", "patch, ready archive"};
  const int Kinds = 3;

  for (int I = 0; I < WarmUp; ++I)
    for (const auto &Run : Runs)
      Run();
  std::vector<double> Times[Kinds], Ratios[Kinds];
  for (int I = 0; I < Rounds; ++I) {
    double T[Kinds];
    // The order turns each round, so none always finds a warmer cache.
    for (int J = 0; J < Kinds; ++J) {
      int K = (I + J) % Kinds;
      T[K] = Seconds(Runs[K]);
    }
    for (int K = 0; K < Kinds; ++K) {
      Times[K].push_back(T[K]);
      Ratios[K].push_back(T[K] / T[0]);
    }
  }
  std::printf("== boot image patch of a 32 MiB kernel against cp (%d rounds, in %s)\n", Rounds,
              Folder.c_str());
  for (int K = 0; K < Kinds; ++K) {
    std::sort(Times[K].begin(), Times[K].end());
    std::sort(Ratios[K].begin(), Ratios[K].end());
    std::printf("%-22s median %7.1f ms", Names[K], Times[K][Rounds / 2] * 1e3);
    if (K > 0)
      std::printf("   ratio to cp: min %.2f  median %.2f  max %.2f", Ratios[K].front(),
                  Ratios[K][Rounds / 2], Ratios[K].back());
    std::printf("\n");
  }
  std::filesystem::remove_all(Folder);
  return 0;
}
