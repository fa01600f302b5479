/*
 * A listener thread receives notification datagrams and hands them over in batches. For each
 * batch, every datagram is routed by its first byte: 'A' to the notification memo, 'C' to the
 * device log memo, 'B' to the screen designer as a page change. Memo lines are buffered and added
 * together, and they are flushed before any page change so the output keeps its order around it.
 * The form owns the thread, starts it in FormCreate and stops it when the form is destroyed.
 */
#include "syslog.h"

#include "app/applog.h"
#include "app/main.h"
#include "designer/screendesigner.h"
#include "platform/convert.h"

TSyslogForm *SyslogForm = nullptr;

TSysLogThread::TSysLogThread(const std::string &SyslogPort) : TDatagramThread("notifications") {
  Start(SyslogPort);
}

TSysLogThread::~TSysLogThread() { Terminate(); }

void TSysLogThread::Dispatch(const std::vector<std::string> &Batch) {
  for (const std::string &Datagram : Batch) {
    // DispatchMessage reads the current datagram from this member rather than from a parameter.
    FDatagram = Datagram;
    DispatchMessage();
  }
  FlushLines();
}

void TSysLogThread::FlushLines() {
  if (!FScriptLines.empty()) {
    SyslogForm->Memo1.AddLines(FScriptLines);
    FScriptLines.clear();
  }
  if (!FLogLines.empty()) {
    AppLogForm->Memo1.AddLines(FLogLines);
    FLogLines.clear();
  }
}

bool TSysLogThread::PageChange(const std::string &Text, uint8_t DeviceId, int &Page) {
  // Only the connected controller's page changes are followed.
  if (Text.empty() || static_cast<uint8_t>(Text[0]) != DeviceId)
    return false;
  try {
    // With DeviceId 5, a text of byte 5 followed by "12" yields Page 12. If the rest is not a
    // number, the conversion throws and false is returned.
    Page = kvx::StrToInt(Text.substr(1));
  } catch (const kvx::EConvertError &) {
    return false;
  }
  return true;
}

void TSysLogThread::DispatchMessage() {
  if (FDatagram.empty())
    return;
  char Kind = FDatagram[0];
  std::string Text = FDatagram.substr(1);
  switch (Kind) {
  case 'A':
    // Once for the lines that go in together: each show also raises the window.
    if (FScriptLines.empty())
      SyslogForm->Show();
    FScriptLines.push_back(std::move(Text));
    break;
  case 'B': {
    int Page;
    if (PageChange(Text, MainForm->DeviceId, Page)) {
      FlushLines();
      ScreenDesigner->FollowDevicePage(Page);
    }
    break;
  }
  case 'C':
    FLogLines.push_back(std::move(Text));
    break;
  default:
    break;
  }
}

TSyslogForm::TSyslogForm() : kvx::TForm("SyslogForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Button1 = Find<Gtk::Button>("Button1");
  Memo1.View().grab_focus();
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TSyslogForm::Button1Click));
}

TSyslogForm::~TSyslogForm() {
  SysLogThread.reset();
}

void TSyslogForm::FormCreate() { SysLogThread = std::make_unique<TSysLogThread>(MainForm->SyslogPort); }

void TSyslogForm::Button1Click() { Memo1.Clear(); }
