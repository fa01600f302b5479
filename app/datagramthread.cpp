#include "datagramthread.h"

#include <cstdio>
#include <glib.h>
#include <memory>

#include "platform/udplistener.h"

TDatagramThread::TDatagramThread(std::string Name) : FName(std::move(Name)) {}

TDatagramThread::~TDatagramThread() { Terminate(); }

void TDatagramThread::Start(const std::string &Port) {
  // Bound before the loop starts, so nothing sent after construction is lost.
  auto Socket = std::make_shared<kvx::UdpListener>();
  if (!Socket->Bind(Port)) {
    char Text[64];
    std::snprintf(Text, sizeof Text, "Bind failed with error code %d", Socket->LastError());
    FFatalError = Text;
    // Nobody is shown this in the window; the listener just stays silent.
    std::fprintf(stderr, "kvxtools: %s: %s (port \"%s\": %s)\n", FName.c_str(), Text,
                 Port.c_str(), Socket->ErrorText().c_str());
    FFinished = true;
    return;
  }
  FThread = std::thread([this, Socket] { Execute(*Socket); });
}

void TDatagramThread::Terminate() {
  FTerminated = true;
  if (!FThread.joinable())
    return;
  // The loop may be waiting for a hand-over that only this thread can serve.
  while (!FFinished) {
    while (g_main_context_pending(nullptr))
      g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  FThread.join();
}

void TDatagramThread::Execute(kvx::UdpListener &Socket) {
  std::string Datagram, Sender;
  while (!FTerminated) {
    if (!Socket.ReceivePacket(Datagram, Sender, 100))
      continue;
    FHandover.Synchronize([this, &Datagram] {
      // A test that is stopping the loop no longer wants its datagrams.
      if (!FTerminated)
        Dispatch(Datagram);
    });
  }
  Socket.Close();
  FFinished = true;
}
