// Patching a 32 MiB kernel image with a new boot logo (zipping the bitmap,
// finding the marker, writing a synced temporary and renaming it) against cp
// of the same image.
#include "../bench.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <glibmm.h>

#include "app/bootpatch.h"

namespace {

// The image is 32 MiB, with the marker planted at its middle, 16 MiB in.
constexpr std::size_t KernelSize = 32u << 20;
constexpr std::size_t MarkerAt = 16u << 20;
constexpr uint32_t Capacity = 4u << 20;
constexpr int WarmUp = 1;
constexpr int Count = 9;
constexpr double Aim = 2;

void PutLe32(std::string &B, std::size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    B[At + I] = static_cast<char>(V >> (8 * I));
}

std::string SyntheticKernel() {
  std::string K(KernelSize, '\0');
  uint32_t Seed = 1;
  for (auto &C : K) {
    // A linear congruential generator fills the image. Bit 7 is forced on, so every filler byte is
    // 0x80 or above and the ASCII marker text can only be found where it is planted.
    Seed = Seed * 1103515245u + 12345u;
    C = static_cast<char>(0x80 | (Seed >> 24));
  }
  // Two little-endian words sit just before the marker, at offsets -9 and -5. The second holds the
  // 4 MiB Capacity.
  PutLe32(K, MarkerAt - 9, 1000);
  PutLe32(K, MarkerAt - 5, Capacity);
  K.replace(MarkerAt, 15, "BOOT_LOGO_START");
  return K;
}

// 800 x 480 pixels of 32 bits behind a bitmap header, a colour gradient.
std::string SyntheticBitmap() {
  // "BM" plus 52 zero bytes makes a 54-byte header. 800 × 480 × 4 = 1,536,000 pixel bytes follow,
  // each pixel being X, Y and X^Y cut to a byte, then 0xff.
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

void Run() {
  std::string Base = Glib::get_tmp_dir() + "/kvxpatchbenchXXXXXX";
  std::vector<char> Template(Base.begin(), Base.end());
  Template.push_back('\0');
  if (!::mkdtemp(Template.data()))
    throw std::runtime_error("bench: cannot make a temporary folder");
  std::string Folder = Template.data();
  std::string Kernel = Folder + "/kernel.img";
  std::string Copy = Folder + "/copy.img";
  std::string Bitmap = Folder + "/logo.bmp";
  WriteFile(Kernel, SyntheticKernel());
  WriteFile(Bitmap, SyntheticBitmap());

  // The first press zips the bitmap; a second one takes the archive it made.
  auto Patch = [&](const std::string &From) {
    return bench::Seconds([&] {
      std::string Image = From;
      // The progress callback ignores its messages. A refused patch throws, so a patch that did
      // nothing is never timed.
      if (!PatchBootImage(Kernel, Image, [](const std::string &) {}))
        throw std::runtime_error("patch refused");
    });
  };
  auto Cp = [&] {
    return bench::Seconds([&] {
      int Status = -1;
      Glib::spawn_sync("", std::vector<std::string>{"cp", Kernel, Copy}, Glib::SPAWN_SEARCH_PATH,
                       Glib::SlotSpawnChildSetup(), nullptr, nullptr, &Status);
      // If cp is missing, killed or exits non-zero, the run stops rather than timing a failed
      // copy.
      if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        throw std::runtime_error("cp failed");
    });
  };

  std::printf("  %zu MiB image (MB = 10^6 bytes), %d pairs after %d warm-up pair;\n"
              "  aim: a patch of a ready archive at most %.0f times as long as cp of the image.\n"
              "  The patch that zips the bitmap first zips at the best level, so that every\n"
              "  logo whose archive fits the area is taken: it is shown against cp, with no aim.\n",
              KernelSize >> 20, Count, WarmUp, Aim);
  // Work per sample is the image size in units of 10^6 bytes: 32 MiB is 33.554432 MB. Each side's
  // rate is that figure over its median seconds.
  const double MB = KernelSize / 1e6;
  // Aim 0 shows this figure for comparison only. These runs leave logo.zip beside the bitmap, and
  // the next report patches from that archive.
  bench::Report("patch, bitmap zipped first",
                bench::RunPairs(Cp, [&] { return Patch(Bitmap); }, WarmUp, Count), 0, "MB/s",
                MB);
  std::string Archive = Folder + "/logo.zip";
  bench::Report("patch, archive ready",
                bench::RunPairs(Cp, [&] { return Patch(Archive); }, WarmUp, Count), Aim, "MB/s",
                MB);
  // One call removes the image, the copy, the bitmap and the archive.
  std::filesystem::remove_all(Folder);
}

bench::Register BootPatch("boot image patch: a kernel image given a new boot logo vs cp of the "
                          "same image",
                          Run);

} // namespace
