// A controller script printing 10,000 lines in a loop, received by the real
// notification window under a display. Measures the longest stall of the GUI
// thread while the burst is dispatched: the longest time between its return
// from one wait for events and the next, which is how long a click or a
// repaint could be kept waiting.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/main.h"
#include "app/startup.h"
#include "app/syslog.h"
#include "platform/dialogs.h"
#include "support/udp.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 10000;
constexpr int Runs = 5;

GPollFunc DefaultPoll;
Clock::time_point Woke;
bool Measuring = false;
double LongestStallMs = 0;

gint TimedPoll(GPollFD *Fds, guint Count, gint Timeout) {
  auto Now = Clock::now();
  if (Measuring)
    LongestStallMs = std::max(LongestStallMs, std::chrono::duration<double, std::milli>(Now - Woke).count());
  gint Result = DefaultPoll(Fds, Count, Timeout);
  Woke = Clock::now();
  return Result;
}

// Runs the main loop until Done holds or Ms passed.
template <class F> void Iterate(F Done, int Ms) {
  auto Deadline = Clock::now() + std::chrono::milliseconds(Ms);
  // The heartbeat timer wakes the loop at least once a second.
  while (!Done() && Clock::now() < Deadline)
    g_main_context_iteration(nullptr, TRUE);
}

struct Run {
  int Arrived;
  int Inserts;
  double StallMs;
  double BurstMs;
};

Run OneBurst(const std::vector<std::string> &Datagrams, uint16_t Port) {
  SyslogForm->Button1->clicked();
  Iterate([] { return !g_main_context_pending(nullptr); }, 2000);
  int Inserts = 0;
  auto Counter = SyslogForm->Memo1.View().get_buffer()->signal_insert().connect(
      [&](const Gtk::TextBuffer::iterator &, const Glib::ustring &, int) { ++Inserts; });
  LongestStallMs = 0;
  Woke = Clock::now();
  Measuring = true;
  auto Start = Clock::now();
  std::thread Script([&] { test::SendDatagrams(Port, Datagrams); });
  Iterate([] { return SyslogForm->Memo1.Count() >= Lines; }, 30000);
  double BurstMs = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
  // The view lays out and paints what came.
  Iterate([] { return false; }, 300);
  Measuring = false;
  Script.join();
  Counter.disconnect();
  return {SyslogForm->Memo1.Count(), Inserts, LongestStallMs, BurstMs};
}

} // namespace

int main(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "listenerbench: no display (run it under xvfb-run)\n");
    return 1;
  }
  Gtk::Main Kit(argc, argv);
  kvx::SetDialogAnswerer([](kvx::TDialogRequest &) { return true; });

  // The program's windows, listening on ports picked free for this run.
  std::vector<uint16_t> Ports = test::FreePorts(SOCK_DGRAM, 2);
  char Dir[] = "/tmp/kvxbenchXXXXXX";
  if (!mkdtemp(Dir))
    return 1;
  std::string Ini = std::string(Dir) + "/kvxtools.ini";
  if (FILE *F = std::fopen(Ini.c_str(), "wb")) {
    std::fprintf(F, "[general]\r\nbroadcastport=%u\r\nsyslogport=%u\r\n", Ports[0], Ports[1]);
    std::fclose(F);
  }
  char Here[4096];
  if (!::getcwd(Here, sizeof Here) || ::chdir(Dir) != 0)
    return 1;
  CreateWindows();
  if (::chdir(Here) != 0)
    return 1;

  DefaultPoll = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, TimedPoll);

  std::vector<std::string> Datagrams;
  for (int I = 0; I < Lines; ++I)
    Datagrams.push_back("Aline " + std::to_string(I) + " of the script output");

  std::printf("receive buffer granted: %d bytes\n", SyslogForm->SysLogThread->ReceiveBufferSize());
  OneBurst(Datagrams, Ports[1]); // warm-up
  std::vector<double> Stalls;
  for (int R = 0; R < Runs; ++R) {
    Run Got = OneBurst(Datagrams, Ports[1]);
    Stalls.push_back(Got.StallMs);
    std::printf("burst %d: %5d of %d lines in %4.0f ms, %3d inserts, longest GUI stall %5.1f ms\n", R + 1,
                Got.Arrived, Lines, Got.BurstMs, Got.Inserts, Got.StallMs);
  }
  std::sort(Stalls.begin(), Stalls.end());
  std::printf("longest GUI stall min/median/max: %.1f / %.1f / %.1f ms (aim: within 50 ms)\n",
              Stalls.front(), Stalls[Stalls.size() / 2], Stalls.back());

  g_main_context_set_poll_func(nullptr, DefaultPoll);
  DestroyWindows();
  kvx::SetDialogAnswerer(nullptr);
  std::remove(Ini.c_str());
  ::rmdir(Dir);
  return 0;
}
