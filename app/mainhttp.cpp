// The main window's HTTP file server and the firmware update it serves: the
// controller is told to update and fetches the files of the chosen folder
// from this server by itself.
#include "main.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/commandqueue.h"
#include "app/softwareupdate.h"
#include "designer/screendesigner.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/httpserver.h"
#include "protocol/cmdthread.h"

namespace {

// The location the update folder is served under.
const char *const FilesLocation = "files";
const char *const UpdateCompletedText = "Upgrade completed! The device will reboot.";

int WebServerPort = HttpPort;

// The fields of a firmware progress text; missing ones are empty.
std::vector<std::string> ProgressFields(const std::string &Text) {
  std::vector<std::string> Fields;
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Text.find(',', Start);
    Fields.push_back(Text.substr(Start, End - Start));
    if (End == std::string::npos)
      break;
    Start = End + 1;
  }
  Fields.resize(std::max<std::size_t>(Fields.size(), 5));
  return Fields;
}

// File sizes and bytes done are 32-bit unsigned: past 2 GiB they no longer fit
// the toolkit's integers, but they still are whole numbers.
int64_t FileProgressNumber(const std::string &Text) {
  if (!Text.empty() && Text.size() <= 10 &&
      Text.find_first_not_of("0123456789") == std::string::npos) {
    unsigned long long Value = std::stoull(Text);
    if (Value <= 0xFFFFFFFFull)
      return static_cast<int64_t>(Value);
  }
  return kvx::StrToInt(Text);
}

} // namespace

void SetWebServerPortForTests(int Port) { WebServerPort = Port; }

TWebserverThread::TWebserverThread(TRequestHandler RequestHandler, int Port,
                                   std::chrono::milliseconds ClientTimeout)
    : FServer(std::make_unique<kvx::THttpServer>(ClientTimeout)) {
  FServer->SetRequestHandler(std::move(RequestHandler));
  FPort = FServer->Bind("0.0.0.0", Port);
  if (FPort <= 0) {
    int Error = errno;
    std::fprintf(stderr,
                 "kvxtools: the HTTP file server cannot listen on port %d (%s); a firmware "
                 "update cannot fetch its files\n",
                 Port, Error ? std::strerror(Error) : "unknown error");
    FPort = -1;
    return;
  }
  FThread = std::thread([this] { Execute(); });
}

TWebserverThread::~TWebserverThread() {
  if (!FThread.joinable())
    return;
  // The server can only be stopped once its accept loop runs.
  while (!FServer->is_running() && !FServed)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FServer->stop();
  FThread.join();
}

void TWebserverThread::Execute() {
  FServer->listen_after_bind();
  FServed = true;
}

void TMainForm::StartFileServer() {
  kvx::RegisterFileLocation(FilesLocation, FilesDir);
  FileModule = std::make_unique<kvx::TStaticFileModule>(std::string(FilesLocation) + "/");
  WebServer = std::make_unique<TWebserverThread>(
      [this](const httplib::Request &Request, httplib::Response &Response) {
        HandleHttpRequest(Request, Response);
      },
      WebServerPort);
}

void TMainForm::HandleHttpRequest(const httplib::Request &Request, httplib::Response &Response) {
  if (Request.method == "HEAD") {
    std::string Folder;
    {
      std::lock_guard<std::mutex> Guard(FFilesDirLock);
      Folder = FilesDir;
    }
    if (Folder.empty()) {
      Response.status = 403;
      return;
    }
    // The whole decoded target names the file, its leading "/", location
    // and query included: that is how the controller asks for a size.
    kvx::TServedFile File;
    switch (kvx::OpenServedFile(Folder, kvx::DecodeURL(Request.target), File)) {
    case kvx::TServedFileResult::Found:
      break;
    case kvx::TServedFileResult::NotFound:
      Response.status = 404;
      return;
    case kvx::TServedFileResult::Refused:
      Response.status = 403;
      return;
    }
    Response.status = 200;
    Response.set_header("Content-Length", std::to_string(File.Size()));
    Response.set_header("Content-Type", "application/octet-stream");
    return;
  }
  // Decoded from the target as sent, once: the path the library decoded
  // must not be decoded a second time.
  const std::string &Target = Request.target;
  FileModule->HandleRequest(Request.method, kvx::DecodeURL(Target.substr(0, Target.find('?'))),
                            Response);
}

void TMainForm::SetFilesDir(const std::string &Folder) {
  {
    std::lock_guard<std::mutex> Guard(FFilesDirLock);
    FilesDir = Folder;
  }
  kvx::RegisterFileLocation(FilesLocation, Folder);
}

void TMainForm::SoftwareUpdateClick() {
  if (!kvx::ConfirmYesNo("Update Firmware", "Are you sure you want to update the device firmware?"))
    return;
  OpenDialog1.FileName = "upgradelist.txt";
  OpenDialog1.Filter = "Upgrade Files|upgradelist.txt";
  OpenDialog1.Title = "Choose upgradelist.txt file";
  if (!OpenDialog1.Execute(&Window()))
    return;
  // The list itself is the controller's to read.
  SetFilesDir(Glib::path_get_dirname(OpenDialog1.FileName));
  std::unique_ptr<TKVXUpdateSoftwareCommand> Command = NewCommand<TKVXUpdateSoftwareCommand>();
  Command->ProgressFunction = [this] { UpdateProgress(); };
  SendCommand(std::move(Command), [this] { UpdateDone(); });
  SoftwareUpdateForm->CloseButton->set_sensitive(false);
  SoftwareUpdateForm->ShowModal();
}

void TMainForm::UpdateProgress() {
  TKVXCommand *Command = CommandThread->CurrentCommand();
  if (!Command)
    return;
  std::vector<std::string> Field = ProgressFields(Command->ProgressValue);
  TSoftwareUpdateForm &Form = *SoftwareUpdateForm;
  if (Field[2] == UpdateEndName) {
    Form.FilenameLabel->set_text(UpdateCompletedText);
    Form.CloseButton->set_sensitive(true);
    for (kvx::TProgressBar *Bar : {&Form.ProgressBar1, &Form.ProgressBar2}) {
      Bar->SetMax(100);
      Bar->SetPosition(100);
    }
    Form.BytesTransferred->set_text("");
    return;
  }
  Form.FilenameLabel->set_text(Field[2]);
  Form.BytesTransferred->set_text(Field[1] + " of " + Field[0]);
  // A name with a comma shifts the numbers: the window stops there, the
  // update goes on.
  try {
    Form.ProgressBar1.SetPosition(kvx::StrToInt(Field[3]));
    Form.ProgressBar1.SetMax(kvx::StrToInt(Field[4]));
    Form.ProgressBar2.SetPosition(FileProgressNumber(Field[1]));
    Form.ProgressBar2.SetMax(FileProgressNumber(Field[0]));
  } catch (const kvx::EConvertError &E) {
    ScreenDesigner->Memo1.Add(E.what());
  }
}

void TMainForm::UpdateDone() {
  std::unique_ptr<TKVXUpdateSoftwareCommand> Command =
      CommandThread->TakeCurrentCommand<TKVXUpdateSoftwareCommand>();
  if (!Command)
    return;
  if (!Command->CommandResult()) {
    SoftwareUpdateForm->CloseButton->set_sensitive(true);
    ReplyFailed(*Command, "The software upgrade failed!!", TThen::Disconnect);
    return;
  }
  Command.reset();
  // After a complete update the command has given the connection up, so this
  // sets the disconnected state at once, without a logout.
  DisconnectButtonClick();
}
