/*
 * Encodes requests and decodes reply fields for the controller protocol, and runs each command
 * over its socket. Every multi-byte value is little-endian whatever the host's byte order, since
 * AppendLittleEndian and FromLittleEndian work byte by byte. Each reply read goes through
 * ReceiveExactly, whose time-out is scaled by ReplyTimeout. The TKVXCommand wrappers pass every
 * read's outcome through Arrived, so a short read marks the socket unusable and later commands
 * refuse to run. Execute calls SendRequest, then ReadReply, and records the result in
 * FCommandResult.
 */
#include "kvxprotocol.h"
#include "cmdthread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Atomic, so a scale stored from one thread is read whole by ReplyTimeout in another.
std::atomic<double> TimeoutScale{1.0};

template <class T> void AppendLittleEndian(std::string &Out, T V) {
  // Least significant byte first: a u16 of 0x0102 is appended as 02 then 01.
  for (std::size_t I = 0; I < sizeof(T); ++I)
    Out.push_back(static_cast<char>((static_cast<uint64_t>(V) >> (8 * I)) & 0xFF));
}

template <class T> T FromLittleEndian(const unsigned char *P) {
  uint64_t V = 0;
  for (std::size_t I = 0; I < sizeof(T); ++I)
    V |= static_cast<uint64_t>(P[I]) << (8 * I);
  // Truncates back to T; signed 32-bit fields go through uint32_t and are cast afterwards.
  return static_cast<T>(V);
}

bool ReceiveExactly(const TSocketPtr &Socket, void *Data, std::size_t Length, int Timeout) {
  // A zero-length read succeeds without touching the socket, so an empty string costs no wait.
  if (Length == 0)
    return true;
  // Anything short of Length, such as a read that timed out partway, is a failure.
  return Socket->RecvBufferEx(Data, Length, ReplyTimeout(Timeout)) == Length;
}

template <class T> bool ReceiveLittleEndian(const TSocketPtr &Socket, T &V, int Timeout) {
  unsigned char B[sizeof(T)];
  if (!ReceiveExactly(Socket, B, sizeof B, Timeout))
    return false;
  V = FromLittleEndian<T>(B);
  return true;
}

} // namespace

TSocketPtr DeviceSocket;

int ReplyTimeout(int Milliseconds) {
  // Example: 2000 ms at scale 0.001 gives 2; at 0.0001 the product 0.2 truncates to 0 and is
  // raised to 1, so a wait is never zero.
  int Scaled = static_cast<int>(Milliseconds * TimeoutScale.load());
  return Scaled < 1 ? 1 : Scaled;
}

void SetReplyTimeoutScaleForTests(double Scale) { TimeoutScale.store(Scale); }

TByteBuffer::~TByteBuffer() { std::free(FData); }

// Grows only when Size exceeds the capacity; a smaller Size keeps the block, so growing again
// within the capacity needs no realloc. When realloc fails, FData still points at the old block,
// because bad_alloc is thrown before it is overwritten.
void TByteBuffer::resize(std::size_t Size) {
  if (Size > FCapacity) {
    void *Grown = std::realloc(FData, Size);
    if (!Grown)
      throw std::bad_alloc();
    FData = static_cast<char *>(Grown);
    FCapacity = Size;
  }
  FSize = Size;
}

// Every request starts with its two-byte code, which Send later reads back from these bytes.
TRequest::TRequest(uint16_t Code) { U16(Code); }
void TRequest::U8(uint8_t V) { FData.push_back(static_cast<char>(V)); }
void TRequest::U16(uint16_t V) { AppendLittleEndian(FData, V); }
void TRequest::U32(uint32_t V) { AppendLittleEndian(FData, V); }
// A negative value is sent as its two's-complement bit pattern.
void TRequest::I32(int32_t V) { AppendLittleEndian(FData, static_cast<uint32_t>(V)); }

void TRequest::Real(float V) {
  uint32_t Bits;
  // memcpy takes the float's bits as they are, which then go out as a little-endian u32.
  std::memcpy(&Bits, &V, sizeof Bits);
  U32(Bits);
}

void TRequest::Bytes(const void *Data, std::size_t Length) {
  FData.append(static_cast<const char *>(Data), Length);
}

void TRequest::FileData(const std::string &Data) {
  U32(static_cast<uint32_t>(Data.size()));
  FData.append(Data);
}

bool WriteSocketString(TRequest &Request, const std::string &S) {
  // Checked before anything is appended, so no part of the string enters the request. Fields
  // written earlier stay, but the invalid mark keeps Send from sending them.
  if (S.size() > 0xFFFF) {
    Request.Invalidate();
    return false;
  }
  Request.U16(static_cast<uint16_t>(S.size()));
  Request.Bytes(S.data(), S.size());
  return true;
}

bool ReadSocketString(const TSocketPtr &Socket, std::string &S, int Timeout) {
  S.clear();
  unsigned char L[2];
  if (!ReceiveExactly(Socket, L, 2, Timeout))
    return false;
  std::size_t Length = FromLittleEndian<uint16_t>(L);
  // The string is sized first so that the bytes can be received straight into it.
  std::string Text(Length, '\0');
  if (!ReceiveExactly(Socket, Text.data(), Length, Timeout))
    return false;
  // S is replaced only once every byte has arrived; on any failure it stays as cleared above.
  S = std::move(Text);
  return true;
}

bool ReadSocketU8(const TSocketPtr &Socket, uint8_t &V, int Timeout) {
  return ReceiveLittleEndian(Socket, V, Timeout);
}

bool ReadSocketU16(const TSocketPtr &Socket, uint16_t &V, int Timeout) {
  return ReceiveLittleEndian(Socket, V, Timeout);
}

bool ReadSocketU32(const TSocketPtr &Socket, uint32_t &V, int Timeout) {
  return ReceiveLittleEndian(Socket, V, Timeout);
}

bool ReadSocketI32(const TSocketPtr &Socket, int32_t &V, int Timeout) {
  uint32_t U;
  if (!ReadSocketU32(Socket, U, Timeout))
    return false;
  // The cast keeps the bits, so FF FF FF FF reads as -1.
  V = static_cast<int32_t>(U);
  return true;
}

bool ReadSocketReal(const TSocketPtr &Socket, float &V, int Timeout) {
  uint32_t U;
  if (!ReadSocketU32(Socket, U, Timeout))
    return false;
  std::memcpy(&V, &U, sizeof V);
  return true;
}

std::string ControllerFileName(const std::string &Path) {
  // Either separator counts: "a/b\c.txt" gives "c.txt", and a path ending in a separator gives an
  // empty name.
  std::size_t Separator = Path.find_last_of("\\/");
  return Separator == std::string::npos ? Path : Path.substr(Separator + 1);
}

TKVXCommand::TKVXCommand(TSocketPtr Socket) : Socket(std::move(Socket)) {}
TKVXCommand::~TKVXCommand() = default;

bool TKVXCommand::HasSocket() const {
  // A socket that is closed, or was marked unusable after a half-read reply, makes every later
  // command fail before it sends anything.
  return Socket && !Socket->Closed() && !Socket->Unusable();
}

bool TKVXCommand::Execute() {
  if (!HasSocket())
    return false;
  try {
    // && skips ReadReply when SendRequest fails, so no reply is awaited for a request that was
    // never sent.
    FCommandResult = SendRequest() && ReadReply();
  } catch (...) {
    // Whatever was half sent or half read, the stream is no longer in step.
    AbandonConnection();
    FCommandResult = false;
  }
  return FCommandResult;
}

void TKVXCommand::ReportProgress(const std::string &Text, TCommandThread *Thread) {
  if (!ProgressFunction)
    return;
  // Set before the call so that the callback, running in the GUI thread, sees Text.
  ProgressValue = Text;
  Thread->Synchronize(ProgressFunction);
}

bool TKVXCommand::Send(const TRequest &Request) {
  if (!Request.Valid())
    return false;
  // Taken from the first two bytes, which TRequest's constructor always writes, so the recorded
  // code is the one actually sent.
  CommandCode = FromLittleEndian<uint16_t>(
      reinterpret_cast<const unsigned char *>(Request.Data().data()));
  Socket->SendBuffer(Request.Data().data(), Request.Data().size());
  return true;
}

void TKVXCommand::AbandonConnection() {
  if (Socket)
    Socket->MarkUnusable();
}

bool TKVXCommand::Arrived(bool Read) {
  // Any failed read abandons the connection, because the rest of that reply is still waiting
  // unread in the stream.
  if (!Read)
    AbandonConnection();
  return Read;
}

bool TKVXCommand::ReadBytes(void *Data, std::size_t Length, int Timeout) {
  return Arrived(ReceiveExactly(Socket, Data, Length, Timeout));
}

std::size_t TKVXCommand::ReceiveSome(void *Data, std::size_t Length, int Timeout) {
  // Unlike ReadBytes, a partial amount counts as success here; only zero bytes marks the
  // connection.
  std::size_t Got = Socket->RecvSome(Data, Length, ReplyTimeout(Timeout));
  if (Got == 0)
    AbandonConnection();
  return Got;
}

bool TKVXCommand::ReadU8(uint8_t &V, int Timeout) {
  return Arrived(ReadSocketU8(Socket, V, Timeout));
}

bool TKVXCommand::ReadU16(uint16_t &V, int Timeout) {
  return Arrived(ReadSocketU16(Socket, V, Timeout));
}

bool TKVXCommand::ReadU32(uint32_t &V, int Timeout) {
  return Arrived(ReadSocketU32(Socket, V, Timeout));
}

bool TKVXCommand::ReadI32(int32_t &V, int Timeout) {
  return Arrived(ReadSocketI32(Socket, V, Timeout));
}

bool TKVXCommand::ReadBool(bool &V, int Timeout) {
  uint8_t B;
  if (!ReadU8(B, Timeout))
    return false;
  // Any non-zero byte reads as true.
  V = B != 0;
  return true;
}

bool TKVXCommand::ReadReal(float &V, int Timeout) {
  return Arrived(ReadSocketReal(Socket, V, Timeout));
}

bool TKVXCommand::ReadString(std::string &S, int Timeout) {
  return Arrived(ReadSocketString(Socket, S, Timeout));
}
