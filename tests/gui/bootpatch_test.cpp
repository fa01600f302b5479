// The boot image patcher, worked through its fields and buttons on synthetic
// kernel images written here; archives are checked with unzip and with
// minizip's reader, and every refused patch leaves the kernel byte-identical.
#include "appfixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include "app/bootpatch.h"
#include "support/filechooser.h"

namespace {

using test::AppFixture;

// The marker is 15 ASCII bytes, so the logo area starts at M + 15, straight after it.
const std::string Marker = "BOOT_LOGO_START";

// Bytes that never spell the marker by chance.
std::string Noise(std::size_t Size, uint32_t Seed) {
  // Each step is a linear congruential update of Seed, and the top 8 bits are taken with the high
  // bit forced on. Every byte is therefore 0x80 or above, while the marker is all ASCII, so no
  // byte can belong to a marker.
  std::string B(Size, '\0');
  for (auto &C : B) {
    Seed = Seed * 1103515245u + 12345u;
    C = static_cast<char>(0x80 | (Seed >> 24));
  }
  return B;
}

void PutLe32(std::string &B, std::size_t At, uint32_t V) {
  // The value is written little-endian; for example, 1000 = 0x3E8 becomes E8 03 00 00.
  for (int I = 0; I < 4; ++I)
    B[At + I] = static_cast<char>(V >> (8 * I));
}

uint32_t Le32(const std::string &B, std::size_t At) {
  uint32_t V = 0;
  // The bytes are read from the highest address down, shifting each into the low end.
  for (int I = 3; I >= 0; --I)
    V = V << 8 | static_cast<unsigned char>(B[At + I]);
  return V;
}

// A kernel image of Size bytes with the logo area's fields before a marker at M.
std::string Kernel(std::size_t Size, std::size_t M, uint32_t Capacity, uint32_t OldSize = 1000) {
  std::string K = Noise(Size, 7);
  if (M >= 9) {
    PutLe32(K, M - 9, OldSize);
    PutLe32(K, M - 5, Capacity);
  }
  K.replace(M, Marker.size(), Marker);
  return K;
}

// Something shaped like a bitmap; its pixels are never looked at.
std::string Bitmap() {
  // A 54-byte header of "BM" and zeros, then 64 x 48 pixels of 4 bytes each: 12342 bytes in all.
  std::string B = "BM" + std::string(52, '\0');
  for (int Y = 0; Y < 48; ++Y)
    for (int X = 0; X < 64; ++X)
      B += std::string{static_cast<char>(X * 4), static_cast<char>(Y * 5), '\x20', '\xff'};
  return B;
}

struct ZipEntry {
  // The defaults mean "not read": no entries, method -1 and no CRC pass.
  int Entries = 0;
  std::string Name;
  int Method = -1;
  std::string Content;
  bool CrcOk = false;
};

ZipEntry ReadZip(const std::string &Path) {
  ZipEntry E;
  // Only the first entry is read, and the archive is checked with minizip's own reader rather than
  // the patcher's code.
  unzFile Zip = unzOpen64(Path.c_str());
  if (!Zip)
    return E;
  unz_global_info64 Global;
  unzGetGlobalInfo64(Zip, &Global);
  E.Entries = static_cast<int>(Global.number_entry);
  char Name[512];
  unz_file_info64 Info;
  if (unzGoToFirstFile(Zip) == UNZ_OK &&
      unzGetCurrentFileInfo64(Zip, &Info, Name, sizeof Name, nullptr, 0, nullptr, 0) == UNZ_OK) {
    E.Name = Name;
    E.Method = static_cast<int>(Info.compression_method);
    if (unzOpenCurrentFile(Zip) == UNZ_OK) {
      char Buf[4096];
      int N;
      while ((N = unzReadCurrentFile(Zip, Buf, sizeof Buf)) > 0)
        E.Content.append(Buf, N);
      // unzReadCurrentFile returns 0 at a clean end, and closing a fully read entry reports a CRC
      // mismatch. Both must hold for CrcOk.
      E.CrcOk = N == 0 && unzCloseCurrentFile(Zip) == UNZ_OK;
    }
  }
  unzClose(Zip);
  return E;
}

// Exit status of unzip -t on the archive.
int UnzipTest(const std::string &Path) {
  int Status = -1;
  Glib::spawn_sync("", std::vector<std::string>{"unzip", "-t", Path},
                   Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_STDOUT_TO_DEV_NULL |
                       Glib::SPAWN_STDERR_TO_DEV_NULL,
                   Glib::SlotSpawnChildSetup(), nullptr, nullptr, &Status);
  // If unzip did not exit normally, or could not be started, the result is -1; its output is
  // discarded.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

class BootPatch : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Work is removed in TearDown before the fixture's own TearDown, whose rmdir of Dir only
    // succeeds on an empty folder.
    Work = Dir + "/work";
    ASSERT_EQ(::mkdir(Work.c_str(), 0700), 0);
    Start();
    // Created hidden at start; the main window's button opens it.
    ASSERT_FALSE(PatchForm->Visible());
    ASSERT_TRUE(test::Press(MainForm->PatchBootImageButton));
    ASSERT_TRUE(PatchForm->Visible());
  }
  void TearDown() override {
    std::filesystem::remove_all(Work);
    AppFixture::TearDown();
  }

  std::string Write(const std::string &Name, const std::string &Bytes) {
    std::string Path = Work + "/" + Name;
    // The parent folders are created so that names such as images/kernel7.img work.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
  }
  static std::string Read(const std::string &Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // stat follows links, so a dangling link counts as missing.
  static bool Exists(const std::string &Path) {
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0;
  }

  // Types the two paths and presses "Patch Kernel".
  void Patch(const std::string &K, const std::string &B) {
    PatchForm->Edit1->set_text(K);
    PatchForm->Edit2->set_text(B);
    ASSERT_TRUE(test::Press(PatchForm->Button1));
  }

  std::vector<std::string> Log() {
    std::vector<std::string> Lines;
    for (int I = 0; I < PatchForm->Memo1.Count(); ++I)
      Lines.push_back(PatchForm->Memo1.Line(I));
    return Lines;
  }

  void ExpectNoTemporaries() {
    // Any file ending in .tmp anywhere under Work is a failure.
    for (const auto &E : std::filesystem::recursive_directory_iterator(Work))
      EXPECT_NE(E.path().extension(), ".tmp") << "temporary left: " << E.path();
  }

  std::string Work;
};

TEST_F(BootPatch, OpensFromTheMainWindowWithoutAController) {
  EXPECT_FALSE(MainForm->Connected);
  EXPECT_EQ(PatchForm->Caption(), "KVX Boot Image Patcher");
  EXPECT_FALSE(PatchForm->Window().get_resizable());
  EXPECT_TRUE(PatchForm->Button1->get_sensitive());
}

TEST_F(BootPatch, PutsTheZippedBitmapIntoTheLogoArea) {
  // Kernel layout: the marker at 0x12340, 65536 bytes of capacity and a current archive of 60000
  // bytes.
  const std::size_t M = 0x12340, Capacity = 65536, OldSize = 60000;
  std::string Original = Kernel(0x40000, M, Capacity, OldSize);
  std::string K = Write("kernel.img", Original);
  // The odd mode is checked after patching, to show the patched kernel keeps its permission bits.
  ASSERT_EQ(::chmod(K.c_str(), 0640), 0);
  std::string B = Write("logo.bmp", Bitmap());
  Patch(K, B);
  EXPECT_TRUE(Messages.empty());

  std::string Zip = Work + "/logo.zip";
  // The bitmap is zipped beside itself, and Edit2 is rewritten to name the archive.
  EXPECT_EQ(PatchForm->Edit2->get_text(), Zip);
  std::string Archive = Read(Zip);
  ASSERT_FALSE(Archive.empty());
  EXPECT_EQ(UnzipTest(Zip), 0);
  ZipEntry E = ReadZip(Zip);
  EXPECT_EQ(E.Entries, 1);
  EXPECT_EQ(E.Name, "logo.bmp");
  EXPECT_EQ(E.Method, Z_DEFLATED);
  EXPECT_TRUE(E.CrcOk);
  EXPECT_TRUE(E.Content == Bitmap());
  EXPECT_EQ(Read(B), Bitmap());

  std::string N = std::to_string(Archive.size());
  // The offset is logged as 8 upper-case hex digits.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "found header at offset 00012340", "There are 65536 bytes available",
                       "The current zip size is 60000 bytes", "the zip size being inserted is " + N,
                       "The new zip size is " + N + " bytes",
                       "Successfully patched the kernel with the new boot image"}));

  // Only the size field and the archive's bytes changed; the old archive's
  // tail stays behind the new, shorter one.
  std::string Patched = Read(K);
  ASSERT_EQ(Patched.size(), Original.size());
  std::string Want = Original;
  // The expected kernel is built by hand: the size field becomes the archive's size, and the
  // archive is copied in at M + 15.
  PutLe32(Want, M - 9, static_cast<uint32_t>(Archive.size()));
  Want.replace(M + 15, Archive.size(), Archive);
  EXPECT_TRUE(Patched == Want);
  // The capacity field is never written.
  EXPECT_EQ(Le32(Patched, M - 5), Capacity);
  struct stat Info;
  ASSERT_EQ(::stat(K.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
  ExpectNoTemporaries();

  // A second press uses the archive Edit2 now names, as it is.
  struct stat ZipBefore;
  ASSERT_EQ(::stat(Zip.c_str(), &ZipBefore), 0);
  ASSERT_TRUE(test::Press(PatchForm->Button1));
  EXPECT_TRUE(Read(K) == Want);
  struct stat ZipAfter;
  ASSERT_EQ(::stat(Zip.c_str(), &ZipAfter), 0);
  // Same inode: the archive was used as it was, not made again.
  EXPECT_EQ(ZipAfter.st_ino, ZipBefore.st_ino);
  // Twelve lines are two runs of six.
  EXPECT_EQ(Log().size(), 12u);
  EXPECT_EQ(Log().back(), "Successfully patched the kernel with the new boot image");
}

TEST_F(BootPatch, TheFirstOfTwoMarkersIsUsed) {
  std::string Original = Kernel(0x10000, 0x8000, 4096);
  // A second marker with its own fields is placed earlier, at 0x100. The log shows it and its
  // capacity of 2048 won over the one at 0x8000.
  PutLe32(Original, 0x100 - 9, 10);
  PutLe32(Original, 0x100 - 5, 2048);
  Original.replace(0x100, Marker.size(), Marker);
  std::string K = Write("kernel.img", Original);
  std::string Ready = Noise(300, 3);
  // A file not ending in ".bmp" is inserted as it is, so its 300 bytes appear verbatim.
  Patch(K, Write("ready.zip", Ready));
  EXPECT_EQ(Log()[0], "found header at offset 00000100");
  EXPECT_EQ(Log()[1], "There are 2048 bytes available");
  std::string Want = Original;
  PutLe32(Want, 0x100 - 9, 300);
  Want.replace(0x100 + 15, 300, Ready);
  EXPECT_TRUE(Read(K) == Want);
}

TEST_F(BootPatch, TheMarkerIsFoundAnywhereFromTheStartToSixteenBytesBeforeTheEnd) {
  // A 3 MiB image is read in pieces; markers across 1 MiB boundaries are found too.
  const std::size_t Size = 3u << 20;
  // Offset 9 is the first where the fields fit. MiB - 7 and 2 MiB - 1 put the marker across a
  // boundary, MiB - 15 ends it right before one, and Size - 16 leaves exactly one byte of area,
  // matching capacity 1.
  const std::size_t MiB = 1u << 20;
  for (std::size_t M : {std::size_t(9), MiB - 7, MiB - 15, MiB, 2 * MiB - 1, Size - 16}) {
    PatchForm->Memo1.Clear();
    std::string Original = Kernel(Size, M, 1);
    std::string K = Write("kernel.img", Original);
    Patch(K, Write("one.zip", "Z"));
    char Offset[16];
    // The offset is formatted the same way the log prints it.
    std::snprintf(Offset, sizeof Offset, "%08zX", M);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0], std::string("found header at offset ") + Offset);
    EXPECT_EQ(Log().back(), "Successfully patched the kernel with the new boot image") << M;
    std::string Want = Original;
    PutLe32(Want, M - 9, 1);
    Want[M + 15] = 'Z';
    EXPECT_TRUE(Read(K) == Want) << M;
  }
}

TEST_F(BootPatch, AnImageOfExactlyTheCapacityFitsAndOneByteMoreDoesNot) {
  const std::size_t M = 0x2000;
  std::string Original = Kernel(0x4000, M, 1024);
  std::string K = Write("kernel.img", Original);
  // Anything that is not a lower-case ".bmp" goes in as it is.
  std::string Exact = Noise(1024, 5);
  // 1024 bytes exactly fills the capacity and is accepted; the upper-case name means no archive is
  // made.
  Patch(K, Write("LOGO.BMP", Exact));
  EXPECT_EQ(Log().back(), "Successfully patched the kernel with the new boot image");
  EXPECT_EQ(PatchForm->Edit2->get_text(), Work + "/LOGO.BMP");
  EXPECT_FALSE(Exists(Work + "/LOGO.zip"));
  std::string Want = Original;
  PutLe32(Want, M - 9, 1024);
  Want.replace(M + 15, 1024, Exact);
  EXPECT_TRUE(Read(K) == Want);

  // 1025 bytes is one over, so it is refused and the kernel keeps the previous patch.
  Patch(K, Write("big.zip", Noise(1025, 6)));
  EXPECT_EQ(Log().back(), "The image you want to add is too large. Limit is 1024 bytes. Your image "
                          "is 1025 bytes");
  EXPECT_TRUE(Read(K) == Want);
  ExpectNoTemporaries();
}

struct RefusedKernel {
  const char *Name;
  std::string Image;
  std::vector<std::string> Log;
};

// shorter_than_16_bytes is the bare 15-byte marker, and marker_at_the_very_end leaves no area
// byte. The marker at 5 lies below the 9 bytes the fields need. area_past_the_end claims 0x1000 -
// 0x800 - 15 + 1 = 2034 bytes while only 4096 - 2063 = 2033 remain. The '*' is replaced with the
// archive's size once it is known.
const RefusedKernel RefusedKernels[] = {
    {"no_marker", Noise(4096, 1), {"Could not find the boot image in the specified file"}},
    {"shorter_than_16_bytes", Marker, {"Could not find the boot image in the specified file"}},
    {"marker_at_the_very_end", Noise(100, 2) + Marker,
     {"Could not find the boot image in the specified file"}},
    {"no_room_for_the_size_fields", Noise(5, 2) + Marker + Noise(4096, 3),
     {"found header at offset 00000005",
      "The size fields of the boot image would lie before the start of the file"}},
    {"area_past_the_end", Kernel(0x1000, 0x800, 0x1000 - 0x800 - 15 + 1),
     {"found header at offset 00000800", "There are 2034 bytes available",
      "The current zip size is 1000 bytes",
      "The boot image area reaches past the end of the file: the kernel image is truncated"}},
    {"capacity_too_small", Kernel(0x1000, 0x800, 100),
     {"found header at offset 00000800", "There are 100 bytes available",
      "The current zip size is 1000 bytes", "The image you want to add is too large. Limit is 100 "
                                            "bytes. Your image is * bytes"}},
};

class RefusedKernelTest : public BootPatch, public ::testing::WithParamInterface<RefusedKernel> {};

TEST_P(RefusedKernelTest, LeavesTheKernelByteIdentical) {
  const RefusedKernel &R = GetParam();
  std::string K = Write("kernel.img", R.Image);
  std::string B = Write("logo.bmp", Bitmap());
  Patch(K, B);
  EXPECT_TRUE(Messages.empty());
  std::vector<std::string> Want = R.Log;
  // A '*' means the run got as far as zipping the bitmap before refusing.
  bool Zipped = Want.back().find('*') != std::string::npos;
  if (Zipped) {
    // The archive made for the check stays, and Edit2 names it.
    std::string Zip = Work + "/logo.zip";
    EXPECT_EQ(PatchForm->Edit2->get_text(), Zip);
    EXPECT_EQ(UnzipTest(Zip), 0);
    std::string &Last = Want.back();
    // The '*' becomes the size of the archive actually written.
    Last.replace(Last.find('*'), 1, std::to_string(Read(Zip).size()));
  } else {
    EXPECT_FALSE(Exists(Work + "/logo.zip"));
    EXPECT_EQ(PatchForm->Edit2->get_text(), B);
  }
  EXPECT_EQ(Log(), Want);
  EXPECT_TRUE(Read(K) == R.Image);
  ExpectNoTemporaries();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedKernelTest, ::testing::ValuesIn(RefusedKernels),
                         [](const auto &I) { return std::string(I.param.Name); });

// An 800 x 480 bitmap of 32-bit pixels behind a 54-byte header, in bands of
// 16 equal rows; each band's row takes Colours colours in a pseudo-random
// order. Rows repeat far back in the stream, and the fewer the colours, the
// deeper a deflate level must search for them.
std::string BandedBitmap(uint32_t Colours) {
  std::string B = "BM" + std::string(52, '\0');
  uint32_t Seed = 1;
  // 30 bands of 16 rows make 480 rows of 800 x 4 = 3200 bytes, so 1536054 bytes with the header.
  for (int Band = 0; Band < 30; ++Band) {
    std::string Row;
    for (int X = 0; X < 800; ++X) {
      Seed = Seed * 1103515245u + 12345u;
      // A colour index below Colours; each index maps to fixed channel values shifted by the band
      // number.
      uint32_t C = (Seed >> 16) % Colours;
      Row += std::string{static_cast<char>(C * 70 + Band * 16), static_cast<char>(C * 150 + 40),
                         static_cast<char>(C * 30 + 200 - Band), '\xff'};
    }
    for (int Y = 0; Y < 16; ++Y)
      B += Row;
  }
  return B;
}

struct LogoCase {
  const char *Name;
  std::string Bitmap;
  bool Fits;
};

// Deflated sizes at the fastest, the default and the best level: the colour
// bands about 429, 40 and 40 KB, the two-colour bands about 155, 87 and 15 KB,
// the flat bands a few hundred bytes, the noise over a megabyte at any level.
const std::size_t LogoArea = 64000;
const LogoCase Logos[] = {
    {"colour_bands", BandedBitmap(32), true},
    {"two_colour_bands", BandedBitmap(2), true},
    {"flat_bands", BandedBitmap(1), true},
    {"noise", "BM" + std::string(52, '\0') + Noise(800 * 480 * 4, 11), false},
};

class LogoTest : public BootPatch, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoTest, IsAcceptedWhenItsSmallestArchiveFits) {
  const LogoCase &L = GetParam();
  const std::size_t M = 0x4000;
  std::string Original = Kernel(0x20000, M, LogoArea, 60000);
  std::string K = Write("kernel.img", Original);
  Patch(K, Write("logo.bmp", L.Bitmap));
  EXPECT_TRUE(Messages.empty());

  std::string Zip = Work + "/logo.zip";
  EXPECT_EQ(PatchForm->Edit2->get_text(), Zip);
  std::string Archive = Read(Zip);
  ZipEntry E = ReadZip(Zip);
  EXPECT_EQ(E.Name, "logo.bmp");
  EXPECT_TRUE(E.CrcOk);
  EXPECT_TRUE(E.Content == L.Bitmap);
  std::string N = std::to_string(Archive.size());
  std::vector<std::string> Want = {"found header at offset 00004000",
                                   "There are 64000 bytes available",
                                   "The current zip size is 60000 bytes"};
  // Only two-colour bands rely on the best level: of the sizes listed above, only 15 KB is under
  // 64000. Their acceptance shows the archive used is smaller than the default level gives.
  if (L.Fits) {
    Want.insert(Want.end(), {"the zip size being inserted is " + N, "The new zip size is " + N + " bytes",
                             "Successfully patched the kernel with the new boot image"});
  } else {
    Want.push_back("The image you want to add is too large. Limit is 64000 bytes. Your image is " +
                   N + " bytes");
  }
  EXPECT_EQ(Log(), Want);

  // Accepted: the size field and the area's first bytes are the archive's;
  // every other byte is as it was. Refused: the kernel is as it was.
  std::string Patched = Read(K);
  ASSERT_EQ(Patched.size(), Original.size());
  std::string Expected = Original;
  if (L.Fits) {
    ASSERT_LE(Archive.size(), LogoArea);
    PutLe32(Expected, M - 9, static_cast<uint32_t>(Archive.size()));
    Expected.replace(M + 15, Archive.size(), Archive);
  }
  // The size field holds the archive's size when it fits, and keeps the old 60000 when it does
  // not.
  EXPECT_EQ(Le32(Patched, M - 9), L.Fits ? Archive.size() : 60000u);
  EXPECT_EQ(Le32(Patched, M - 5), LogoArea);
  EXPECT_TRUE(Patched == Expected);
  ExpectNoTemporaries();
}

INSTANTIATE_TEST_SUITE_P(Logos, LogoTest, ::testing::ValuesIn(Logos),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST_F(BootPatch, MissingOrUnreadableFilesAreReportedInABox) {
  std::string Original = Kernel(0x1000, 0x800, 0x400);
  std::string K = Write("kernel.img", Original);
  std::string B = Write("logo.bmp", Bitmap());
  // Each case must raise one box, log nothing, leave the kernel as it was and make no archive. A
  // directory given as the kernel reports the system's "Is a directory".
  struct {
    std::string K, B, Message;
  } Cases[] = {
      {"", B, "Select the kernel and the compressed image file first"},
      {K, "", "Select the kernel and the compressed image file first"},
      {Work + "/none.img", B, "The file " + Work + "/none.img does not exist"},
      {K, Work + "/none.bmp", "The file " + Work + "/none.bmp does not exist"},
      {Work, B, "Unable to read " + Work + ": Is a directory"},
  };
  for (auto &C : Cases) {
    Messages.clear();
    Patch(C.K, C.B);
    EXPECT_EQ(Messages, std::vector<std::string>{C.Message});
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Read(K) == Original);
    EXPECT_FALSE(Exists(Work + "/logo.zip"));
  }
}

TEST_F(BootPatch, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
  std::string Original = Kernel(0x1000, 0x800, 0x400);
  std::string K = Write("kernel.img", Original);
  std::string B = Write("logo.bmp", Bitmap());
  std::string Fifo = Work + "/pipe";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::string FifoBmp = Work + "/pipe.bmp";
  ASSERT_EQ(::mkfifo(FifoBmp.c_str(), 0600), 0);
  // A device named like a bitmap, behind a link.
  std::string Device = Work + "/zero.bmp";
  // Reading a pipe would block, and /dev/zero would never end. The link lets /dev/zero pass under
  // a name ending in ".bmp", to check that it is still refused.
  ASSERT_EQ(::symlink("/dev/zero", Device.c_str()), 0);
  struct {
    std::string K, B;
  } Cases[] = {{Fifo, B}, {K, FifoBmp}, {K, Fifo}, {Device, B}, {K, Device}};
  for (auto &C : Cases) {
    Messages.clear();
    PatchForm->Memo1.Clear();
    Patch(C.K, C.B);
    // The reported path is whichever one is not the good kernel; in the third case that is the
    // pipe given as the image.
    const std::string &Odd = C.K == K ? C.B : C.K;
    EXPECT_EQ(Messages, std::vector<std::string>{"Unable to read " + Odd + ": not a regular file"});
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Read(K) == Original);
    EXPECT_FALSE(Exists(Work + "/pipe.zip"));
    EXPECT_FALSE(Exists(Work + "/zero.zip"));
  }
}

TEST_F(BootPatch, AnImageTooLargeForTheAreaIsRefusedByItsSizeAlone) {
  std::string Original = Kernel(0x1000, 0x800, 0x400);
  std::string K = Write("kernel.img", Original);
  // A terabyte that takes no room on disk and could not be read into memory.
  std::string Huge = Work + "/huge.zip";
  {
    std::ofstream Create(Huge);
  }
  // A sparse file of 1 << 40 = 1099511627776 bytes takes no disk space. It must be refused from
  // its size against the capacity of 0x400, without being read.
  ASSERT_EQ(::truncate(Huge.c_str(), 1ll << 40), 0);
  Patch(K, Huge);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Log().back(), "The image you want to add is too large. Limit is 1024 bytes. Your image "
                          "is 1099511627776 bytes");
  EXPECT_TRUE(Read(K) == Original);
}

TEST_F(BootPatch, OnlyTheFinalExtensionOfTheBitmapChanges) {
  std::string Original = Kernel(0x20000, 0x800, 0x10000);
  std::string K = Write("kernel.img", Original);
  // The folder name itself contains ".bmp".
  std::string B = Write("art.bmp.d/logo.bmp", Bitmap());
  Patch(K, B);
  // Only the file's own extension changes, so the archive lands beside it and no art.zip.d folder
  // appears.
  EXPECT_EQ(PatchForm->Edit2->get_text(), Work + "/art.bmp.d/logo.zip");
  EXPECT_EQ(UnzipTest(Work + "/art.bmp.d/logo.zip"), 0);
  EXPECT_FALSE(Exists(Work + "/art.zip.d"));
  EXPECT_EQ(ReadZip(Work + "/art.bmp.d/logo.zip").Name, "logo.bmp");
  EXPECT_EQ(Log().back(), "Successfully patched the kernel with the new boot image");
}

TEST_F(BootPatch, ALinkedKernelIsPatchedWhereTheLinkPoints) {
  std::string Original = Kernel(0x4000, 0x800, 0x1000);
  std::string Target = Write("images/kernel7.img", Original);
  std::string Link = Work + "/kernel.img";
  // The link is relative, so it resolves inside Work.
  ASSERT_EQ(::symlink("images/kernel7.img", Link.c_str()), 0);
  std::string Ready = Noise(200, 9);
  Patch(Link, Write("ready.zip", Ready));
  // The link stays a link: the bytes were written into its target, and the link was not replaced
  // by a file.
  EXPECT_TRUE(std::filesystem::is_symlink(Link));
  std::string Want = Original;
  PutLe32(Want, 0x800 - 9, 200);
  Want.replace(0x800 + 15, 200, Ready);
  EXPECT_TRUE(Read(Target) == Want);
}

TEST_F(BootPatch, DirButtonsChooseTheFilesThroughTheChooser) {
  std::string Old = Write("old.img", "x");
  std::string New = Write("new.img", "y");
  PatchForm->Edit1->set_text(Old);
  {
    test::FileChoice Choice(New);
    // The chooser must open preset to the path already in Edit1.
    Choice.ExpectPreset(Old);
    ASSERT_TRUE(test::Press(PatchForm->SpeedButton1));
    EXPECT_EQ(Choice.Preset, Old);
    EXPECT_EQ(Choice.Filters, std::vector<std::string>{"Kernel Image Files (*.img)"});
    EXPECT_TRUE(Choice.Picked);
  }
  EXPECT_EQ(PatchForm->Edit1->get_text(), New);

  std::string Logo = Write("logo.bmp", "BM");
  {
    test::FileChoice Choice(Logo);
    ASSERT_TRUE(test::Press(PatchForm->SpeedButton2));
    EXPECT_EQ(Choice.Filters, std::vector<std::string>{"Bitmap Files (*.bmp)"});
  }
  EXPECT_EQ(PatchForm->Edit2->get_text(), Logo);
  {
    // A FileChoice with no path answers by cancelling, so Edit1 keeps its last value.
    test::FileChoice Cancel;
    ASSERT_TRUE(test::Press(PatchForm->SpeedButton1));
    EXPECT_EQ(Cancel.Shown, 1);
  }
  EXPECT_EQ(PatchForm->Edit1->get_text(), New);
}

} // namespace
