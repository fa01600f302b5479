#include "datagramthread.h"

#include <cstdio>
#include <glib.h>

namespace kvx {

TDatagramThread::TDatagramThread(std::string Name) : FName(std::move(Name)) {}

TDatagramThread::~TDatagramThread() { Terminate(); }

void TDatagramThread::Start(const std::string &Port) {
  // Bound before the loop starts, so nothing sent after construction is lost.
  if (!FSocket.Bind(Port)) {
    char Text[64];
    std::snprintf(Text, sizeof Text, "Bind failed with error code %d", FSocket.LastError());
    FFatalError = Text;
    // Nobody is shown this in the window; the listener just stays silent.
    std::fprintf(stderr, "kvxtools: %s: %s (port \"%s\": %s)\n", FName.c_str(), Text,
                 Port.c_str(), FSocket.ErrorText().c_str());
    FFinished = true;
    return;
  }
  FReceiveBufferSize = FSocket.ReceiveBufferSize();
  FThread = std::thread([this] { Execute(); });
}

void TDatagramThread::Terminate() {
  FTerminated = true;
  FSocket.Stop();
  if (!FThread.joinable())
    return;
  // The loop may be waiting for a hand-over that only this thread can serve;
  // its last act wakes this loop.
  while (!FFinished)
    g_main_context_iteration(nullptr, TRUE);
  FThread.join();
}

void TDatagramThread::Execute() {
  std::vector<std::string> Batch;
  while (FSocket.ReceiveWaiting(Batch, MaxBatchDatagrams, MaxBatchBytes)) {
    if (Batch.empty())
      continue;
    FHandover.Synchronize([this, &Batch] {
      // A test that is stopping the loop no longer wants its datagrams.
      if (!FTerminated)
        Dispatch(Batch);
    });
    Batch.clear();
  }
  FSocket.Close();
  FFinished = true;
  g_main_context_wakeup(nullptr);
}

} // namespace kvx
