// Synchronous calls from worker threads into the GTK main thread. A call is
// served by whatever main loop the GUI thread runs, modal dialog loops and
// event pumping inside handlers included.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "../protocol/cmdthread.h"

namespace kvx {

class GuiHandover : public TSynchronizer {
public:
  // Must be created in the GUI thread, after the toolkit was initialised, and
  // destroyed there once no worker can call any more.
  GuiHandover();
  ~GuiHandover() override;
  GuiHandover(const GuiHandover &) = delete;
  GuiHandover &operator=(const GuiHandover &) = delete;

  // Runs Call in the GUI thread and returns after it ran. Called from the
  // GUI thread itself it runs Call directly, so it can never wait on itself.
  void Synchronize(const std::function<void()> &Call) override;

  // What to do with an exception that escapes a call (the toolkit's error box).
  static void SetExceptionHandler(std::function<void(std::exception_ptr)> Handler);
  static void ReportException(std::exception_ptr Error);

  class Calls; // the calls waiting for the GUI thread

private:
  std::thread::id FGuiThread;
  std::unique_ptr<Calls> FCalls;
};

} // namespace kvx
