// Feeds arbitrary reply bytes to every command's reply reading: the first
// input byte picks the command, the rest is what the "controller" answers
// before it closes the connection. No crash, no hang, no huge allocation.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "protocol/kvxprotocol.h"

namespace {

using Factory = std::function<std::unique_ptr<TKVXCommand>(TSocketPtr)>;

// Each factory captures the constructor arguments by value, so every call builds a fresh command
// of type T on the socket it is given. The table holds factories rather than commands, which gives
// each fuzz input a new object and no state carried over from an earlier run.
template <class T, class... A> Factory Make(A... Args) {
  return [=](TSocketPtr S) { return std::unique_ptr<TKVXCommand>(new T(S, Args...)); };
}

// The table is built once, on the first call, as a function-local static. The entry point indexes
// it by the first input byte modulo its size, so with its 58 entries, byte 0 and byte 58 both pick
// the version query and byte 57 picks the describe command.
const std::vector<Factory> &Commands() {
  // This one default composite page serves both the update and the add composite page commands.
  // Being static, it exists as long as the table does.
  static const TCompositePage Entry;
  static const std::vector<Factory> All = {
      Make<TKVXGetVersionCommand>(),
      Make<TKVXGetCurrentPageCommand>(),
      Make<TKVXGetPageListCommand>(),
      Make<TKVXSetCurrentPageCommand>(uint8_t(1), true),
      Make<TKVXGetGaugeListCommand>(true),
      Make<TKVXGetGaugePropertiesCommand>(),
      Make<TKVXUpdateGaugePropertyCommand>(),
      Make<TKVXLogoutCommand>(),
      Make<TKVXGetFileCommand>(std::string("c:\\kvx.ini")),
      Make<TKVXPutFileCommand>(std::string("c:\\a"), static_cast<const void *>("abc"), uint32_t(3)),
      Make<TKVXGetDirectoryListCommand>(std::string("c:\\media"), std::string("*.bmp")),
      Make<TKVXRequestCompositeGroupsCommand>(uint8_t(0)),
      Make<TKVXRequestCompositePagesCommand>(uint8_t(0), uint8_t(1)),
      Make<TKVXUpdateCompositePageCommand>(uint8_t(0), uint8_t(1), Entry),
      Make<TKVXAddCompositePageCommand>(uint8_t(0), uint8_t(1), Entry),
      Make<TKVXDeleteCompositeGroupCommand>(uint8_t(0), uint8_t(1)),
      Make<TKVXDeleteCompositePageCommand>(uint8_t(0), uint8_t(1), uint8_t(2)),
      Make<TKVXAddCompositeGroupCommand>(uint8_t(0)),
      Make<TKVXChangeCompositeCommand>(uint8_t(0), uint8_t(1), uint8_t(2)),
      Make<TKVXGetDefinitionsCommand>(),
      Make<TKVXUpdateDefinitionCommand>(int32_t(1), std::string("n"), std::string("d"),
                                        std::string("t")),
      Make<TKVXDeleteDefinitionCommand>(int32_t(1)),
      Make<TKVXGetEncoderModesCommand>(),
      Make<TKVXUpdateEncoderModeCommand>(uint8_t(1), std::string("l"), std::string("r"),
                                         std::string("p")),
      Make<TKVXDeleteEncoderModeCommand>(uint8_t(1)),
      Make<TKVXExecuteTouchActionCommand>(std::string("a")),
      Make<TKVXAddNewGaugeCommand>(std::string("NeedleGauge"), std::string("g")),
      Make<TKVXDeleteGaugeCommand>(uint8_t(1)),
      Make<TKVXAddPageCommand>(),
      Make<TKVXDeletePageCommand>(uint8_t(1)),
      Make<TKVXUpdatePageNameCommand>(uint8_t(1), std::string("p"), std::string("s"), true, false),
      Make<TKVXUpdateGaugeNameCommand>(uint8_t(1), uint8_t(2), std::string("g")),
      Make<TKVXSetPagesXMLCommand>(std::string("c:\\pagesxml\\a.xml")),
      Make<TKVXRebootDeviceCommand>(),
      Make<TKVXUpdatePageDimensionsCommand>(int32_t(800), int32_t(480), std::string("g"),
                                            std::string("s"), std::string("d"), std::string("e")),
      Make<TKVXSendGaugeDeltaCommand>(uint8_t(1), uint8_t(2), int32_t(-3), int32_t(4)),
      Make<TKVXDuplicateCurrentPageCommand>(),
      Make<TKVXSwapPagesCommand>(uint8_t(1), uint8_t(2)),
      Make<TKVXExportPageCommand>(uint8_t(1), std::string("x.xmp")),
      Make<TKVXImportPageCommand>(std::string("x.xmp")),
      Make<TKVXExportGaugeCommand>(uint8_t(1), std::string("x.xmg")),
      Make<TKVXImportGaugeCommand>(std::string("x.xmg")),
      Make<TKVXSetStartupPageCommand>(uint8_t(1)),
      Make<TKVXSwapGaugesCommand>(uint8_t(1), uint8_t(2), uint8_t(3)),
      Make<TKVXDuplicateGaugeCommand>(uint8_t(1), uint8_t(2)),
      Make<TKVXExecuteScreenTouch>(uint8_t(1)),
      Make<TKVXRecompileDataRowScriptCommand>(),
      Make<TKVXSaveXMLCommand>(std::string("a.xml"), int32_t(3)),
      Make<TKVXCreateImageVaultCommand>(),
      Make<TKVXUpdateSoftwareCommand>(),
      Make<TKVXGetPagesXMLListCommand>(),
      Make<TKVXTimezoneCommand>(),
      [](TSocketPtr S) {
        // The set-zone variant is built through a factory function, not a constructor, so it takes
        // a hand-written lambda in place of Make.
        return std::unique_ptr<TKVXCommand>(TKVXTimezoneCommand::CreateSetZone(S, "Europe/Paris"));
      },
      Make<TKVXUpdateIniFileSetting>(true, std::string("datalog"), std::string("attributes"),
                                     std::string("")),
      Make<TKVXControlAppLogCommand>(uint8_t(1)),
      Make<TKVXGetAttributeList>(),
      Make<TKVXDataLoggingControlCommand>(uint8_t(0)),
      Make<TKVXDescribeCommand>(std::string("rpm")),
  };
  return All;
}

} // namespace

// One run works like this: the reply bytes are queued in a local socket pair, the write side is
// shut, and the chosen command is executed against the other end. The command reads what was
// queued and then meets end of stream. An input of exactly 1 byte therefore gives a command whose
// reply ends before its first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, std::size_t Size) {
  // Replies larger than a socket pair buffers would need a writer thread.
  if (Size < 1 || Size > 100000)
    return 0;
  // The reply wait is scaled down so that an input that stops short of a full reply ends the run
  // quickly instead of waiting out a full timeout.
  SetReplyTimeoutScaleForTests(0.001);
  int Pair[2];
  // One end becomes the command's connection; the other plays the controller, which only writes
  // and never reads the request.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Pair) != 0)
    return 0;
  auto Socket = std::make_shared<kvx::TcpClient>();
  // The client takes the already connected descriptor in place of opening a connection of its own.
  Socket->Adopt(Pair[0]);
  // Data + 1 skips the selector byte. Everything is written before the command starts, which is
  // why the input size is capped above.
  ssize_t Written = ::write(Pair[1], Data + 1, Size - 1);
  (void)Written;
  ::shutdown(Pair[1], SHUT_WR); // the controller hangs up after its answer
  // Data[0] is the selector; Commands() is called twice but returns the same static table each
  // time.
  auto Command = Commands()[Data[0] % Commands().size()](Socket);
  // Execute sends the command's request into Pair[0] and then reads and parses whatever reply
  // bytes were queued.
  Command->Execute();
  // The command is released first, while its socket is still open; the socket is closed after
  // that.
  Command.reset();
  Socket->CloseSocket();
  ::close(Pair[1]);
  return 0;
}
