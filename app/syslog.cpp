#include "syslog.h"

#include "app/applog.h"
#include "platform/connectionbound.h"
#include "app/designerhooks.h"
#include "app/main.h"
#include "platform/convert.h"

TSyslogForm *SyslogForm = nullptr;

TSysLogThread::TSysLogThread(const std::string &SyslogPort) : TDatagramThread("notifications") {
  Start(SyslogPort);
}

TSysLogThread::~TSysLogThread() { Terminate(); }

void TSysLogThread::Dispatch(const std::string &Datagram) {
  FDatagram = Datagram;
  DispatchMessage();
}

void TSysLogThread::DispatchMessage() {
  if (FDatagram.empty())
    return;
  char Kind = FDatagram[0];
  std::string Text = FDatagram.substr(1);
  switch (Kind) {
  case 'A':
    SyslogForm->Show();
    SyslogForm->Memo1.Add(Text);
    break;
  case 'B': {
    // Only the connected controller's page changes are followed.
    if (Text.empty() || static_cast<uint8_t>(Text[0]) != MainForm->DeviceId)
      return;
    int32_t Page;
    try {
      Page = kvx::StrToInt(Text.substr(1));
    } catch (const kvx::EConvertError &) {
      return;
    }
    if (DesignerHooks.FollowDevicePage)
      DesignerHooks.FollowDevicePage(Page);
    break;
  }
  case 'C':
    AppLogForm->Memo1.Add(Text);
    break;
  default:
    break;
  }
}

TSyslogForm::TSyslogForm() : kvx::TForm("SyslogForm"), Memo1(*Find<Gtk::TextView>("Memo1")) {
  Button1 = Find<Gtk::Button>("Button1");
  Memo1.View().grab_focus();
  Button1->signal_clicked().connect(sigc::mem_fun(*this, &TSyslogForm::Button1Click));
  TConnectionBound::Register(TConnectionBoundWindow::SyslogForm, nullptr, [this] { Memo1.Clear(); });
}

TSyslogForm::~TSyslogForm() {
  TConnectionBound::Unregister(TConnectionBoundWindow::SyslogForm);
  SysLogThread.reset();
}

void TSyslogForm::FormCreate() { SysLogThread = std::make_unique<TSysLogThread>(MainForm->SyslogPort); }

void TSyslogForm::Button1Click() { Memo1.Clear(); }
