// Notifications from the controller: script output in the notification
// window, page changes to the screen designer, log lines to the device log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/datagramthread.h"
#include "platform/form.h"
#include "platform/memo.h"

class TSysLogThread : public kvx::TDatagramThread {
public:
  // GUI thread. Starts listening on SyslogPort at once.
  explicit TSysLogThread(const std::string &SyslogPort);
  ~TSysLogThread() override;

  // The page of a kind "B" text (the id byte, then the page as decimal text)
  // when it comes from the controller with DeviceId.
  static bool PageChange(const std::string &Text, uint8_t DeviceId, int &Page);

protected:
  void Dispatch(const std::vector<std::string> &Batch) override;

private:
  // GUI thread, for each datagram of a batch in turn.
  void DispatchMessage();
  // The memo lines of a batch go in together; before a page change and at
  // the end of the batch.
  void FlushLines();

  std::string FDatagram;
  std::vector<std::string> FScriptLines;
  std::vector<std::string> FLogLines;
};

class TSyslogForm : public kvx::TForm {
public:
  TSyslogForm();
  ~TSyslogForm() override;

  // Runs once the global SyslogForm is set; the main window has read the ports.
  void FormCreate();
  void Button1Click();

  kvx::TMemo Memo1;
  Gtk::Button *Button1;
  std::unique_ptr<TSysLogThread> SysLogThread;

};

extern TSyslogForm *SyslogForm;
