/*
 * Wraps each queued command's reply handler so that the main window checks that command's
 * connection right after the handler runs. Also decides, for a failed reply, whether its text is
 * shown and whether to disconnect.
 */
#include "commandqueue.h"

#include "app/main.h"
#include "platform/dialogs.h"
#include "protocol/cmdthread.h"

void SendCommand(std::unique_ptr<TKVXCommand> Command, TGUICallback Handler) {
  TSocketPtr Used = Command->SocketUsed();
  // Used is read before queueing because the handler takes the command away.
  Command->GUICallback = [Handler = std::move(Handler), Used] {
    Handler();
    if (MainForm)
      MainForm->CheckConnection(Used);
  };
  CommandThread->QueueCommand(std::move(Command));
}

void ReplyFailed(const TKVXCommand &Command, const std::string &Text, TThen Then) {
  bool Disconnect = Then == TThen::Disconnect && MainForm;
  if (MainForm && MainForm->ConnectionLost(Command.SocketUsed())) {
    if (!Disconnect || Text.empty())
      return;
  } else if (!Command.HasSocket()) {
    if (Disconnect)
      MainForm->DisconnectFrom(Command.SocketUsed());
    return;
  }
  if (!Text.empty())
    kvx::ShowMessage(Text);
  if (Disconnect)
    MainForm->DisconnectFrom(Command.SocketUsed());
}
