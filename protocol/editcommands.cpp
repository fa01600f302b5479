/*
 * Builds the page and gauge editing commands: each constructor moves its arguments into fields,
 * and each WriteFields appends them after the two-byte code that TKVXEditCommand::SendRequest has
 * already put in the request. The order of the writes in each WriteFields is the order on the
 * wire, so reordering lines changes the request. Strings go through WriteSocketString as a u16
 * length and their bytes; one over 65535 bytes invalidates the request, and Send then sends
 * nothing. Commands without an override use the empty base WriteFields, so their request is the
 * code alone.
 */
#include "editcommands.h"

#include <utility>

TKVXExecuteTouchActionCommand::TKVXExecuteTouchActionCommand(TSocketPtr Socket, std::string Action)
    : TKVXEditCommand(std::move(Socket)), Action(std::move(Action)) {}

// An empty Action still goes out as a two-byte zero length, which the controller receives as an
// empty string.
void TKVXExecuteTouchActionCommand::WriteFields(TRequest &Request) {
  WriteSocketString(Request, Action);
}

TKVXAddNewGaugeCommand::TKVXAddNewGaugeCommand(TSocketPtr Socket, std::string GaugeType,
                                               std::string GaugeName)
    : TKVXEditCommand(std::move(Socket)), GaugeType(std::move(GaugeType)),
      GaugeName(std::move(GaugeName)) {}

// Type before name; each carries its own length, so the two need no separator between them.
void TKVXAddNewGaugeCommand::WriteFields(TRequest &Request) {
  WriteSocketString(Request, GaugeType);
  WriteSocketString(Request, GaugeName);
}

TKVXDeleteGaugeCommand::TKVXDeleteGaugeCommand(TSocketPtr Socket, uint8_t Gauge)
    : TKVXEditCommand(std::move(Socket)), Gauge(Gauge) {}

// One byte per gauge index, so only gauges 0 to 255 can be named.
void TKVXDeleteGaugeCommand::WriteFields(TRequest &Request) { Request.U8(Gauge); }

// No WriteFields override: the request is just the command code.
TKVXAddPageCommand::TKVXAddPageCommand(TSocketPtr Socket) : TKVXEditCommand(std::move(Socket)) {}

TKVXDeletePageCommand::TKVXDeletePageCommand(TSocketPtr Socket, uint8_t Page)
    : TKVXEditCommand(std::move(Socket)), Page(Page) {}

void TKVXDeletePageCommand::WriteFields(TRequest &Request) { Request.U8(Page); }

TKVXUpdatePageNameCommand::TKVXUpdatePageNameCommand(TSocketPtr Socket, uint8_t Page,
                                                     std::string Name, std::string Script,
                                                     bool Carousel, bool PassThrough)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Name(std::move(Name)),
      Script(std::move(Script)), Carousel(Carousel), PassThrough(PassThrough) {}

// Example: page 2, name "A", an empty script, Carousel true and PassThrough false give the bytes
// 02, 01 00 'A', 00 00, 01, 00 after the code.
void TKVXUpdatePageNameCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  WriteSocketString(Request, Name);
  WriteSocketString(Request, Script);
  Request.Bool(Carousel);
  Request.Bool(PassThrough);
}

TKVXUpdateGaugeNameCommand::TKVXUpdateGaugeNameCommand(TSocketPtr Socket, uint8_t Page,
                                                       uint8_t Gauge, std::string Name)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Gauge(Gauge), Name(std::move(Name)) {}

// Page and gauge are one byte each, ahead of the length-prefixed name.
void TKVXUpdateGaugeNameCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(Gauge);
  WriteSocketString(Request, Name);
}

TKVXSetPagesXMLCommand::TKVXSetPagesXMLCommand(TSocketPtr Socket, std::string FileName)
    : TKVXEditCommand(std::move(Socket)), FileName(std::move(FileName)) {}

void TKVXSetPagesXMLCommand::WriteFields(TRequest &Request) {
  WriteSocketString(Request, FileName);
}

TKVXUpdatePageDimensionsCommand::TKVXUpdatePageDimensionsCommand(
    TSocketPtr Socket, int32_t Width, int32_t Height, std::string GlobalScript,
    std::string StartupScript, std::string DataRowScript, std::string EngineMapsGroup)
    : TKVXEditCommand(std::move(Socket)), Width(Width), Height(Height),
      GlobalScript(std::move(GlobalScript)), StartupScript(std::move(StartupScript)),
      DataRowScript(std::move(DataRowScript)), EngineMapsGroup(std::move(EngineMapsGroup)) {}

// Width and height go out as little-endian 32-bit values; a negative one goes as its
// two's-complement bits. If any of the four strings is longer than 65535 bytes, the whole request
// is invalid and nothing is sent.
void TKVXUpdatePageDimensionsCommand::WriteFields(TRequest &Request) {
  Request.I32(Width);
  Request.I32(Height);
  WriteSocketString(Request, GlobalScript);
  WriteSocketString(Request, StartupScript);
  WriteSocketString(Request, DataRowScript);
  WriteSocketString(Request, EngineMapsGroup);
}

TKVXSendGaugeDeltaCommand::TKVXSendGaugeDeltaCommand(TSocketPtr Socket, uint8_t Page,
                                                     uint8_t Gauge, int32_t DeltaX,
                                                     int32_t DeltaY)
    : TKVXEditCommand(std::move(Socket)), DeltaX(DeltaX), DeltaY(DeltaY), Page(Page),
      Gauge(Gauge) {}

// The deltas are signed: a DeltaX of -5 goes out as FB FF FF FF.
void TKVXSendGaugeDeltaCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(Gauge);
  Request.I32(DeltaX);
  Request.I32(DeltaY);
}

// Runs before the status byte is read. NewX is read first, then NewY; if either read fails, the
// status is never read, the command fails and the connection is marked unusable.
bool TKVXSendGaugeDeltaCommand::ReadLeadingFields() { return ReadI32(NewX) && ReadI32(NewY); }

// No fields: the request is the code alone.
TKVXDuplicateCurrentPageCommand::TKVXDuplicateCurrentPageCommand(TSocketPtr Socket)
    : TKVXEditCommand(std::move(Socket)) {}

TKVXSwapPagesCommand::TKVXSwapPagesCommand(TSocketPtr Socket, uint8_t PageA, uint8_t PageB)
    : TKVXEditCommand(std::move(Socket)), PageA(PageA), PageB(PageB) {}

// The two page bytes go out in the order the caller gave them.
void TKVXSwapPagesCommand::WriteFields(TRequest &Request) {
  Request.U8(PageA);
  Request.U8(PageB);
}

TKVXExportPageCommand::TKVXExportPageCommand(TSocketPtr Socket, uint8_t Page,
                                             std::string FileName)
    : TKVXEditCommand(std::move(Socket)), Page(Page), FileName(std::move(FileName)) {}

// The page byte precedes the file name.
void TKVXExportPageCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  WriteSocketString(Request, FileName);
}

TKVXImportPageCommand::TKVXImportPageCommand(TSocketPtr Socket, std::string FileName)
    : TKVXEditCommand(std::move(Socket)), FileName(std::move(FileName)) {}

// Only the file name goes out.
void TKVXImportPageCommand::WriteFields(TRequest &Request) {
  WriteSocketString(Request, FileName);
}

TKVXExportGaugeCommand::TKVXExportGaugeCommand(TSocketPtr Socket, uint8_t Gauge,
                                               std::string FileName)
    : TKVXEditCommand(std::move(Socket)), FileName(std::move(FileName)), Gauge(Gauge) {}

// The gauge byte goes out before the name, although FileName is declared first.
void TKVXExportGaugeCommand::WriteFields(TRequest &Request) {
  Request.U8(Gauge);
  WriteSocketString(Request, FileName);
}

TKVXImportGaugeCommand::TKVXImportGaugeCommand(TSocketPtr Socket, std::string FileName)
    : TKVXEditCommand(std::move(Socket)), FileName(std::move(FileName)) {}

// Only the file name goes out.
void TKVXImportGaugeCommand::WriteFields(TRequest &Request) {
  WriteSocketString(Request, FileName);
}

TKVXSetStartupPageCommand::TKVXSetStartupPageCommand(TSocketPtr Socket, uint8_t Page)
    : TKVXEditCommand(std::move(Socket)), Page(Page) {}

// A single page byte.
void TKVXSetStartupPageCommand::WriteFields(TRequest &Request) { Request.U8(Page); }

TKVXSwapGaugesCommand::TKVXSwapGaugesCommand(TSocketPtr Socket, uint8_t Page, uint8_t GaugeA,
                                             uint8_t GaugeB)
    : TKVXEditCommand(std::move(Socket)), GaugeA(GaugeA), GaugeB(GaugeB), Page(Page) {}

// The page byte comes first, then the two gauge bytes in the caller's order.
void TKVXSwapGaugesCommand::WriteFields(TRequest &Request) {
  Request.U8(Page);
  Request.U8(GaugeA);
  Request.U8(GaugeB);
}

TKVXDuplicateGaugeCommand::TKVXDuplicateGaugeCommand(TSocketPtr Socket, uint8_t Page,
                                                     uint8_t Gauge)
    : TKVXEditCommand(std::move(Socket)), Page(Page), Gauge(Gauge) {}

// Only the gauge byte is written; Page stays in the object for whoever handles the command
// afterwards.
void TKVXDuplicateGaugeCommand::WriteFields(TRequest &Request) { Request.U8(Gauge); }

TKVXExecuteScreenTouch::TKVXExecuteScreenTouch(TSocketPtr Socket, uint8_t Gauge)
    : TKVXEditCommand(std::move(Socket)), Gauge(Gauge) {}

// A single gauge byte.
void TKVXExecuteScreenTouch::WriteFields(TRequest &Request) { Request.U8(Gauge); }

// No fields: the request is the code alone.
TKVXRecompileDataRowScriptCommand::TKVXRecompileDataRowScriptCommand(TSocketPtr Socket)
    : TKVXEditCommand(std::move(Socket)) {}
