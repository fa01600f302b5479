#include "bootpatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/zip.h>
#include <zlib.h>

#include "platform/dialogs.h"
#include "platform/localfile.h"

TPatchForm *PatchForm = nullptr;

namespace {

const char Marker[] = "BOOT_LOGO_START";
const std::size_t MarkerSize = sizeof Marker - 1;
// The archive's size and the area's capacity stand before the marker.
const std::size_t SizeField = 9;
const std::size_t CapacityField = 5;

uint32_t Le32(const std::string &B, std::size_t At) {
  auto U = [&](std::size_t I) { return static_cast<uint32_t>(static_cast<unsigned char>(B[At + I])); };
  return U(0) | U(1) << 8 | U(2) << 16 | U(3) << 24;
}

std::string Le32Bytes(uint32_t V) {
  std::string B(4, '\0');
  for (int I = 0; I < 4; ++I)
    B[I] = static_cast<char>((V >> (8 * I)) & 0xFF);
  return B;
}

std::string Hex8(uint64_t V) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "%08llX", static_cast<unsigned long long>(V));
  return Text;
}

// The first marker at an offset from 0 to size - 16, read piece by piece: a
// kernel image is too large to be copied into memory just to be searched.
uint64_t FindMarker(const kvx::TLocalFile &Kernel) {
  const uint64_t NotFound = UINT64_MAX;
  if (Kernel.Size() < MarkerSize + 1)
    return NotFound;
  // The file's last byte is never part of a marker that counts.
  const uint64_t End = Kernel.Size() - 1;
  const std::size_t Piece = 1u << 20;
  std::string Buffer;
  for (uint64_t At = 0; At + MarkerSize <= End; At += Piece) {
    // Each piece overlaps the next by a marker's length less one byte.
    std::size_t Count = static_cast<std::size_t>(std::min<uint64_t>(Piece + MarkerSize - 1, End - At));
    Kernel.ReadAt(At, Count, Buffer);
    if (const void *Hit = ::memmem(Buffer.data(), Buffer.size(), Marker, MarkerSize))
      return At + static_cast<uint64_t>(static_cast<const char *>(Hit) - Buffer.data());
  }
  return NotFound;
}

bool EndsWith(const std::string &S, const std::string &End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

std::string BaseName(const std::string &Path) {
  std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The archive's file, written through minizip's file functions. They are
// called from C: a failure is kept and reported once the archive is closed.
struct TArchiveFile {
  int Handle;
  int Error = 0;
};

voidpf ZCALLBACK ArchiveOpen(voidpf Opaque, const void *, int) { return Opaque; }
uLong ZCALLBACK ArchiveRead(voidpf, voidpf, void *, uLong) { return 0; }
uLong ZCALLBACK ArchiveWrite(voidpf, voidpf Stream, const void *Buf, uLong Size) {
  auto *A = static_cast<TArchiveFile *>(Stream);
  const char *Data = static_cast<const char *>(Buf);
  uLong Done = 0;
  while (A->Error == 0 && Done < Size) {
    ssize_t N = ::write(A->Handle, Data + Done, Size - Done);
    if (N < 0 && errno != EINTR)
      A->Error = errno;
    else if (N > 0)
      Done += static_cast<uLong>(N);
  }
  return A->Error ? 0 : Size;
}
ZPOS64_T ZCALLBACK ArchiveTell(voidpf, voidpf Stream) {
  off_t At = ::lseek(static_cast<TArchiveFile *>(Stream)->Handle, 0, SEEK_CUR);
  return At < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(At);
}
long ZCALLBACK ArchiveSeek(voidpf, voidpf Stream, ZPOS64_T Offset, int Origin) {
  auto *A = static_cast<TArchiveFile *>(Stream);
  int Whence = Origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
               : Origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                  : SEEK_SET;
  if (::lseek(A->Handle, static_cast<off_t>(Offset), Whence) < 0) {
    A->Error = errno;
    return -1;
  }
  return 0;
}
int ZCALLBACK ArchiveClose(voidpf, voidpf) { return 0; }
int ZCALLBACK ArchiveError(voidpf, voidpf Stream) { return static_cast<TArchiveFile *>(Stream)->Error; }

// Writes a ZIP archive with one deflated entry, the bitmap under its file
// name, into Handle; the bitmap is read piece by piece as it is deflated.
void ZipBitmap(const kvx::TLocalFile &Bitmap, int Handle, const std::string &Archive) {
  TArchiveFile File{Handle};
  zlib_filefunc64_def Functions{ArchiveOpen,  ArchiveRead,  ArchiveWrite, ArchiveTell,
                                ArchiveSeek,  ArchiveClose, ArchiveError, &File};
  zipFile Zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &Functions);
  if (!Zip)
    throw kvx::EInOutError("Unable to write " + Archive);
  zip_fileinfo Info{};
  struct stat FileInfo;
  std::time_t When = ::fstat(Bitmap.Handle(), &FileInfo) == 0 ? FileInfo.st_mtime : std::time(nullptr);
  std::tm Local;
  ::localtime_r(&When, &Local);
  Info.tmz_date = {static_cast<uInt>(Local.tm_sec),  static_cast<uInt>(Local.tm_min),
                   static_cast<uInt>(Local.tm_hour), static_cast<uInt>(Local.tm_mday),
                   static_cast<uInt>(Local.tm_mon),  static_cast<uInt>(Local.tm_year + 1900)};
  // The area's size is the limit that matters: the smallest archive lets in
  // every logo that can fit. The fastest level makes ordinary logos many
  // times larger and is no quicker on them.
  bool Ok = zipOpenNewFileInZip(Zip, BaseName(Bitmap.Path()).c_str(), &Info, nullptr, 0, nullptr,
                                0, nullptr, Z_DEFLATED, Z_BEST_COMPRESSION) == ZIP_OK;
  const std::size_t Chunk = 1u << 20;
  std::string Piece;
  try {
    for (uint64_t At = 0; Ok && At < Bitmap.Size(); At += Piece.size()) {
      Bitmap.ReadAt(At, static_cast<std::size_t>(std::min<uint64_t>(Chunk, Bitmap.Size() - At)),
                    Piece);
      if (Piece.empty())
        throw kvx::EInOutError(Bitmap.Path() + " became shorter while it was zipped");
      Ok = zipWriteInFileInZip(Zip, Piece.data(), static_cast<unsigned>(Piece.size())) == ZIP_OK;
    }
  } catch (...) {
    zipClose(Zip, nullptr);
    throw;
  }
  Ok = Ok && zipCloseFileInZip(Zip) == ZIP_OK;
  Ok = zipClose(Zip, nullptr) == ZIP_OK && Ok;
  if (File.Error)
    throw kvx::EInOutError("Unable to write " + Archive + ": " + std::strerror(File.Error));
  if (!Ok)
    throw kvx::EInOutError("Unable to write " + Archive);
}

} // namespace

bool PatchBootImage(const std::string &Kernel, std::string &Image,
                    const std::function<void(const std::string &)> &Log) {
  // Both are opened, and refused unless they are regular files, before
  // anything is read.
  kvx::TLocalFile Original(Kernel);
  auto Logo = std::make_unique<kvx::TLocalFile>(Image);
  uint64_t M = FindMarker(Original);
  if (M == UINT64_MAX) {
    Log("Could not find the boot image in the specified file");
    return false;
  }
  Log("found header at offset " + Hex8(M));
  if (M < SizeField) {
    Log("The size fields of the boot image would lie before the start of the file");
    return false;
  }
  std::string Fields;
  Original.ReadAt(M - SizeField, 8, Fields);
  uint32_t Z = Le32(Fields, 0);
  uint32_t C = Le32(Fields, SizeField - CapacityField);
  Log("There are " + std::to_string(C) + " bytes available");
  Log("The current zip size is " + std::to_string(Z) + " bytes");
  uint64_t Area = M + MarkerSize;
  if (C > Original.Size() - Area) {
    Log("The boot image area reaches past the end of the file: the kernel image is truncated");
    return false;
  }

  // Only the final extension names a bitmap to be zipped.
  if (EndsWith(Image, ".bmp")) {
    std::string Archive = Image.substr(0, Image.size() - 4) + ".zip";
    kvx::TFileReplacement Zipped;
    Zipped.Stage(Archive, [&](int Handle) { ZipBitmap(*Logo, Handle, Archive); });
    Zipped.Commit();
    Image = Archive;
    Logo = std::make_unique<kvx::TLocalFile>(Image);
  }

  // The size is known before a byte of the image is read.
  uint64_t N = Logo->Size();
  if (N > C) {
    Log("The image you want to add is too large. Limit is " + std::to_string(C) +
        " bytes. Your image is " + std::to_string(N) + " bytes");
    return false;
  }
  std::string LogoBytes;
  Logo->ReadAt(0, static_cast<std::size_t>(N), LogoBytes);
  if (LogoBytes.size() != N)
    throw kvx::EInOutError(Image + " became shorter while it was read");
  Log("the zip size being inserted is " + std::to_string(N));
  std::string NewSize = Le32Bytes(static_cast<uint32_t>(N));
  Log("The new zip size is " + std::to_string(Le32(NewSize, 0)) + " bytes");
  // The new kernel is the old one, byte for byte, but for these two places.
  kvx::ReplaceLocalFile(Kernel, Original, {{M - SizeField, NewSize}, {Area, std::move(LogoBytes)}});
  Log("Successfully patched the kernel with the new boot image");
  return true;
}

TPatchForm::TPatchForm() : kvx::TForm("PatchForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Edit1 = Find<Gtk::Entry>("Edit1");
  SpeedButton1 = Find<Gtk::Button>("SpeedButton1");
  Edit2 = Find<Gtk::Entry>("Edit2");
  SpeedButton2 = Find<Gtk::Button>("SpeedButton2");
  Button1 = Find<Gtk::Button>("Button1");
  SpeedButton1->signal_clicked().connect(sigc::mem_fun(*this, &TPatchForm::SpeedButton1Click));
  SpeedButton2->signal_clicked().connect(sigc::mem_fun(*this, &TPatchForm::SpeedButton2Click));
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TPatchForm::Button1Click));
}

TPatchForm::~TPatchForm() = default;

void TPatchForm::ChooseFile(Gtk::Entry &Edit, const char *Filter) {
  OpenDialog1.FileName = Edit.get_text();
  OpenDialog1.Filter = Filter;
  if (OpenDialog1.Execute(&Window()))
    Edit.set_text(OpenDialog1.FileName);
}

void TPatchForm::SpeedButton1Click() { ChooseFile(*Edit1, "Kernel Image Files (*.img)|*.img|"); }

void TPatchForm::SpeedButton2Click() { ChooseFile(*Edit2, "Bitmap Files (*.bmp)|*.bmp|"); }

void TPatchForm::Button1Click() {
  std::string K = Edit1->get_text();
  std::string B = Edit2->get_text();
  if (K.empty() || B.empty()) {
    kvx::ShowMessage("Select the kernel and the compressed image file first");
    return;
  }
  for (const std::string &Path : {K, B}) {
    struct stat Info;
    if (::stat(Path.c_str(), &Info) != 0) {
      kvx::ShowMessage("The file " + Path + " does not exist");
      return;
    }
  }
  try {
    PatchBootImage(K, B, [this](const std::string &Line) { Memo1.Add(Line); });
  } catch (const kvx::EInOutError &E) {
    Edit2->set_text(B);
    kvx::ShowError(E.what());
    return;
  }
  Edit2->set_text(B);
}
