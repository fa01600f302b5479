#include "commandqueue.h"

#include "app/main.h"
#include "protocol/cmdthread.h"

void SendCommand(std::unique_ptr<TKVXCommand> Command, TGUICallback Handler) {
  TSocketPtr Used = Command->SocketUsed();
  Command->GUICallback = [Handler = std::move(Handler), Used] {
    Handler();
    if (MainForm)
      MainForm->CheckConnection(Used);
  };
  CommandThread->QueueCommand(std::move(Command));
}
