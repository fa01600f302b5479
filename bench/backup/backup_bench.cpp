// A backup of a controller folder of 200 files of 64 KiB through the real
// backup window (Backup pressed: listings and fetches queued to the command
// thread, replies handed to the GUI thread, each file written under a
// temporary name and renamed) against the same listings and files fetched
// with the file commands run directly in a loop and written plainly. Both
// talk to the same minimal peer. Needs a display.
#include "../bench.h"
#include "../loopback.h"

#include <cstdio>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtkmm.h>

#include "app/backup.h"
#include "app/main.h"
#include "app/startup.h"
#include "platform/dialogs.h"
#include "platform/guihandover.h"
#include "protocol/cmdthread.h"
#include "protocol/filecommands.h"

namespace {

constexpr int Files = 200;
constexpr std::size_t FileSize = 64u << 10;
constexpr int WarmUp = 1;
constexpr int Count = 9;
// Throughput at least 0.9 of the limit's.
constexpr double Aim = 1 / 0.9;

struct TFolder {
  const char *Remote, *Local, *Mask;
};
// The backup's folders; only the first holds files here.
const TFolder Folders[] = {{"c:\\pagesxml", "/pagesxml", "*.xml"},
                           {"c:\\scripts", "/scripts", "*.pas"},
                           {"c:\\exports", "/exports", "*.*"}};

std::string Name(int I) { return "page" + std::to_string(I) + ".xml"; }

void Le(std::string &B, uint32_t V, int Bytes) {
  for (int I = 0; I < Bytes; ++I)
    B.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}
void Str(std::string &B, const std::string &S) {
  Le(B, static_cast<uint32_t>(S.size()), 2);
  B += S;
}

// Plays the controller for listings (code 49) and file fetches (code 7) as
// cheaply as it can: every reply is made once, before the run.
class BackupPeer {
public:
  BackupPeer() : FPeer([this](int H) { Serve(H); }) {
    std::string File(FileSize, '\0');
    for (std::size_t I = 0; I < File.size(); ++I)
      File[I] = static_cast<char>((I * 2654435761u) >> 13);
    Le(FFileReply, static_cast<uint32_t>(File.size()), 4);
    FFileReply += File + '\0';
    for (int I = 0; I < Files; ++I)
      Str(FFullListing, Name(I));
    Str(FFullListing, "<END>");
    FFullListing += '\0';
    Str(FEmptyListing, "<END>");
    FEmptyListing += '\0';
  }
  std::string PortText() const { return FPeer.PortText(); }

private:
  static bool ReadString(int H, std::string &S) {
    unsigned char Length[2];
    if (!bench::RecvAll(H, Length, 2))
      return false;
    S.resize(Length[0] | Length[1] << 8);
    return bench::RecvAll(H, &S[0], S.size());
  }
  void Serve(int H) {
    for (;;) {
      unsigned char Code[2];
      std::string First, Second;
      if (!bench::RecvAll(H, Code, 2) || !ReadString(H, First))
        return;
      const std::string *Reply;
      if (Code[0] == KVXCMD_GET_FILE && Code[1] == 0) {
        Reply = &FFileReply;
      } else if (Code[0] == 49 && Code[1] == 0 && ReadString(H, Second)) {
        Reply = First == Folders[0].Remote ? &FFullListing : &FEmptyListing;
      } else {
        return;
      }
      if (!bench::SendAll(H, Reply->data(), Reply->size()))
        return;
    }
  }

  std::string FFileReply, FFullListing, FEmptyListing;
  bench::LoopbackPeer FPeer; // last: its threads use the members above
};


TSocketPtr Connect(const BackupPeer &Peer) {
  auto S = std::make_shared<kvx::TcpClient>();
  if (!S->Connect("127.0.0.1", Peer.PortText(), 2000))
    throw std::runtime_error("bench: cannot connect to the peer");
  return S;
}

void WriteWhole(const std::string &Path, const std::string &Bytes) {
  int H = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool Ok = H >= 0 && ::write(H, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
  if (H < 0 || ::close(H) != 0 || !Ok)
    throw std::runtime_error("bench: cannot write " + Path);
}

// Limit: each listing and each file through its command, run here, one
// after the other, and each file written as it came.
double Direct(const TSocketPtr &Socket, const std::string &Target) {
  return bench::Seconds([&] {
    for (const TFolder &F : Folders) {
      TKVXGetDirectoryListCommand List(Socket, F.Remote, F.Mask);
      if (!List.Execute() || !List.CommandResult())
        throw std::runtime_error("bench: listing failed");
      std::string Local = Target + F.Local;
      ::mkdir(Local.c_str(), 0777);
      for (const std::string &N : List.Files) {
        TKVXGetFileCommand Get(Socket, std::string(F.Remote) + "\\" + N);
        if (!Get.Execute() || !Get.CommandResult() || Get.Size != FileSize)
          throw std::runtime_error("bench: fetch failed");
        std::string Bytes;
        Get.GetContents(Bytes);
        WriteWhole(Local + "/" + N, Bytes);
      }
    }
  });
}

double ThroughTheWindow(const std::string &Target, const std::vector<std::string> &Messages) {
  BackupForm->Show();
  BackupForm->FolderEdit->set_text(Target);
  double T = bench::Seconds([&] { BackupForm->BackupButton->clicked(); });
  if (Messages.empty() || Messages.back() != "Backup process completed." ||
      ::access((Target + Folders[0].Local + "/" + Name(Files - 1)).c_str(), F_OK) != 0)
    throw std::runtime_error("bench: the backup did not complete: " +
                             (Messages.empty() ? std::string("no message") : Messages.back()));
  return T;
}

void Run() {
  static int Argc = 1;
  static char Program[] = "kvxbench";
  static char *Args[] = {Program, nullptr};
  static char **Argv = Args;
  if (!gtk_init_check(&Argc, &Argv)) {
    std::printf("  skipped: no display (run it under xvfb-run)\n");
    return;
  }
  static Gtk::Main Kit(Argc, Argv);
  std::vector<std::string> Messages;
  kvx::SetDialogAnswerer([&](kvx::TDialogRequest &R) {
    Messages.push_back(R.Text);
    return true;
  });
  static kvx::GuiHandover *Handover = new kvx::GuiHandover;
  CommandThread->SetSynchronizer(Handover);

  namespace fs = std::filesystem;
  std::string Base = Glib::get_tmp_dir() + "/kvxbackupbenchXXXXXX";
  std::vector<char> Template(Base.begin(), Base.end());
  Template.push_back('\0');
  if (!::mkdtemp(Template.data()))
    throw std::runtime_error("bench: cannot make a temporary folder");
  const std::string Folder = Template.data();
  // The windows with their listeners on ports of their own and no HTTP port of the program's.
  std::ofstream(Folder + "/kvxtools.ini")
      << "[general]\r\nbroadcastport=" << bench::FreeLoopbackPort(SOCK_DGRAM)
      << "\r\nsyslogport=" << bench::FreeLoopbackPort(SOCK_DGRAM) << "\r\n";
  SetWebServerPortForTests(0);
  char Here[4096];
  if (!::getcwd(Here, sizeof Here) || ::chdir(Folder.c_str()) != 0)
    throw std::runtime_error("bench: cannot enter the temporary folder");
  CreateWindows();
  if (::chdir(Here) != 0)
    throw std::runtime_error("bench: cannot go back to the working folder");

  BackupPeer Peer;
  DeviceSocket = Connect(Peer);
  TSocketPtr Own = Connect(Peer);
  const std::string WindowTarget = Folder + "/window", DirectTarget = Folder + "/direct";
  ::mkdir(WindowTarget.c_str(), 0777);
  ::mkdir(DirectTarget.c_str(), 0777);

  std::printf("  %d files of %zu KiB (MB = 10^6 bytes), %d pairs after %d warm-up pair;\n"
              "  aim: throughput at least 0.9 of the limit's, a cost of at most 1/0.9 = %.2f.\n",
              Files, FileSize >> 10, Count, WarmUp, Aim);
  bench::Report("backup window vs commands in a loop",
                bench::RunPairs([&] { return Direct(Own, DirectTarget); },
                                [&] { return ThroughTheWindow(WindowTarget, Messages); }, WarmUp,
                                Count),
                Aim, "MB/s", Files * FileSize / 1e6);

  DeviceSocket.reset();
  DestroyWindows();
  CommandThread->SetSynchronizer(nullptr);
  kvx::SetDialogAnswerer(nullptr);
  fs::remove_all(Folder);
}

bench::Register Backup("backup: 200 files of 64 KiB through the backup window vs the file "
                       "commands run in a loop, both against a minimal peer",
                       Run);

} // namespace
