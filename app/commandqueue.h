// The one way windows send commands to the controller: the command is built
// with the controller connection, its reply handler is set, and it is queued.
// Every command passes through here so that a connection its reply left
// unusable is noticed in one place (TMainForm::CheckConnection).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "protocol/kvxprotocol.h"

// A command of class T on the current connection (none while disconnected),
// for callers that set request fields before sending it.
template <class T, class... Args> std::unique_ptr<T> NewCommand(Args &&...A) {
  return std::make_unique<T>(DeviceSocket, std::forward<Args>(A)...);
}

// Queues Command with Handler as its reply handler; Handler takes the command
// with CommandThread->TakeCurrentCommand<T>().
void SendCommand(std::unique_ptr<TKVXCommand> Command, TGUICallback Handler);

// Builds a T with the connection and Args and queues it with Handler.
template <class T, class... Args> void SendCommand(TGUICallback Handler, Args &&...A) {
  SendCommand(NewCommand<T>(std::forward<Args>(A)...), std::move(Handler));
}

// What a reply handler does after telling of its command's failure.
enum class TThen { Stay, Disconnect };

// How every reply handler tells of a failed command, so that one lost
// connection shows one box. Text (none when empty) is shown while the
// command's connection was in order. When the command's own reply lost the
// connection, Text is shown only by a handler that disconnects with it;
// otherwise TMainForm::CheckConnection ends the connection and says so. A
// command that found its connection already gone shows nothing: the user
// was told when it went. Then = Disconnect ends the command's connection
// afterwards, never one made since the command was built.
void ReplyFailed(const TKVXCommand &Command, const std::string &Text, TThen Then = TThen::Stay);
