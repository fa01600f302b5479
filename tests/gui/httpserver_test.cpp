/*
 * Tests the application's HTTP file server with raw requests over loopback. HttpFiles builds a
 * temporary tree of plain files, nested folders, links pointing in and out, and a FIFO. It then
 * starts the app and takes the server's port, and each test points the server at the update folder
 * with SetFilesDir. GET serves names under "/files/" and drops the query, while HEAD looks up the
 * whole decoded target, query included, in the update folder. HttpBounds runs a TWebserverThread
 * on its own with a handler that answers 204, to test request time and size limits.
 */
#include "appfixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include <httplib.h>

#include "support/httpclient.h"

namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::Exchange;
using test::HttpAnswer;
using test::RequestBytes;

// Creates any missing parent folders, so upd/sub/b.bin needs no separate step, and writes in
// binary so the bytes land unchanged; the unnamed stream closes at the end of the statement, so
// the file is complete before any request reads it.
void WriteFile(const fs::path &Path, const std::string &Bytes) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// An update folder beside a folder that must never be served:
//   root/upd/a.bin, my file.bin, sub/b.bin, files/a.bin (what HEAD looks up
//   for "/files/a.bin"), in.bin -> a.bin, out.txt -> ../outside/secret.txt,
//   pipe (a FIFO)
//   root/outside/secret.txt
class HttpFiles : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    // mkdtemp replaces the six X's in place, so the template must be a writable array; on failure
    // it returns null and the ASSERT ends SetUp before anything is written.
    char Template[] = "/tmp/kvxhttpXXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Root = Template;
    Upd = Root / "upd";
    WriteFile(Upd / "a.bin", "firmware-a");
    WriteFile(Upd / "my file.bin", "spaced");
    WriteFile(Upd / "sub" / "b.bin", "nested-b");
    WriteFile(Upd / "files" / "a.bin", "the one HEAD finds");
    WriteFile(Root / "outside" / "secret.txt", "secret");
    // Link targets are relative to the link's own folder: in.bin resolves to upd/a.bin, inside the
    // update folder, while out.txt climbs to root/outside/secret.txt, outside it.
    fs::create_symlink("a.bin", Upd / "in.bin");
    fs::create_symlink("../outside/secret.txt", Upd / "out.txt");
    ASSERT_EQ(::mkfifo((Upd / "pipe").c_str(), 0600), 0);
    Start();
    ASSERT_TRUE(MainForm->WebServer->Listening());
    Port = MainForm->WebServer->Port();
  }
  // remove_all deletes the links themselves and not their targets, and removes the FIFO like any
  // other entry.
  void TearDown() override {
    AppFixture::TearDown();
    fs::remove_all(Root);
  }

  // One request per call: Exchange opens a connection to Port, sends the bytes from RequestBytes
  // and returns the parsed answer.
  HttpAnswer Send(const std::string &Method, const std::string &Target) {
    return Exchange(Port, RequestBytes(Method, Target));
  }

  fs::path Root, Upd;
  int Port = 0;
};

// No SetFilesDir call yet: GET finds nothing and HEAD is refused, and the HEAD answer must not
// carry the 10-byte length of a.bin.
TEST_F(HttpFiles, BeforeAnUpdateFolderGetIsNotFoundAndHeadForbidden) {
  EXPECT_EQ(Send("GET", "/files/a.bin").Status, 404);
  HttpAnswer Head = Send("HEAD", "/a.bin");
  EXPECT_EQ(Head.Status, 403);
  EXPECT_NE(Head.Header("content-length"), "10");
}

// Name becomes the test's name through the instantiation's lambda, so it may hold only letters,
// digits and underscores.
struct TargetCase {
  const char *Name;
  const char *Method;
  // "<root>" stands for the absolute path of the folder above the update folder.
  const char *Target;
  // For GET the body is compared too, so any status other than 200 must come with an empty body.
  int Status;
  // GET: the body; HEAD: the content length.
  const char *Answer;
};

// GET strips "/files/" and the query, but HEAD looks up the whole decoded target. So
// head_keeps_the_location finds upd/files/a.bin (18 bytes), and head_keeps_the_query looks for a
// name "a.bin?x=1" and gets 404. Any "." or ".." segment is refused, even one that stays inside.
// Decoding happens once, so "%252e%252e" becomes the plain missing name "%2e%2e".
const TargetCase TargetCases[] = {
    // GET: "/files/" and a name in the update folder.
    {"get_file", "GET", "/files/a.bin", 200, "firmware-a"},
    {"get_ignores_the_query", "GET", "/files/a.bin?session=1", 200, "firmware-a"},
    {"get_plus_is_a_blank", "GET", "/files/my+file.bin", 200, "spaced"},
    {"get_percent_blank", "GET", "/files/my%20file.bin", 200, "spaced"},
    {"get_sub_folder", "GET", "/files/sub/b.bin", 200, "nested-b"},
    {"get_link_inside", "GET", "/files/in.bin", 200, "firmware-a"},
    {"get_missing", "GET", "/files/none.bin", 404, ""},
    {"get_outside_the_location", "GET", "/a.bin", 404, ""},
    {"get_dot_dot", "GET", "/files/../outside/secret.txt", 403, ""},
    {"get_encoded_dot_dot", "GET", "/files/%2e%2e/outside/secret.txt", 403, ""},
    {"get_encoded_slash", "GET", "/files/..%2Foutside%2Fsecret.txt", 403, ""},
    {"get_dot_dot_that_stays_inside", "GET", "/files/sub/../a.bin", 403, ""},
    {"get_dot", "GET", "/files/./a.bin", 403, ""},
    // Decoded once: what was "%2e%2e" after one decoding is a plain (missing) name.
    {"get_decoded_once", "GET", "/files/%252e%252e/outside/secret.txt", 404, ""},
    {"get_absolute_path", "GET", "/files/<root>/outside/secret.txt", 404, ""},
    {"get_nul", "GET", "/files/a.bin%00.txt", 403, ""},
    {"get_link_outside", "GET", "/files/out.txt", 403, ""},
    {"get_fifo", "GET", "/files/pipe", 403, ""},
    {"get_folder", "GET", "/files/sub", 403, ""},
    {"get_location_itself", "GET", "/files/", 403, ""},
    {"post_refused", "POST", "/files/a.bin", 405, ""},
    // HEAD: the update folder, "/" and the whole decoded target.
    {"head_file", "HEAD", "/a.bin", 200, "10"},
    {"head_keeps_the_location", "HEAD", "/files/a.bin", 200, "18"},
    {"head_plus_is_a_blank", "HEAD", "/my+file.bin", 200, "6"},
    {"head_keeps_the_query", "HEAD", "/a.bin?x=1", 404, ""},
    {"head_missing", "HEAD", "/none.bin", 404, ""},
    {"head_dot_dot", "HEAD", "/../outside/secret.txt", 403, ""},
    {"head_encoded_dot_dot", "HEAD", "/%2E%2E/outside/secret.txt", 403, ""},
    {"head_dot_dot_in_the_query", "HEAD", "/a.bin?x=/../../outside/secret.txt", 403, ""},
    {"head_absolute_path", "HEAD", "/<root>/outside/secret.txt", 404, ""},
    {"head_nul", "HEAD", "/a.bin%00", 403, ""},
    {"head_link_outside", "HEAD", "/out.txt", 403, ""},
    {"head_link_inside", "HEAD", "/in.bin", 200, "10"},
    {"head_fifo", "HEAD", "/pipe", 403, ""},
    {"head_folder", "HEAD", "/sub", 403, ""},
};

class HttpTarget : public HttpFiles, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(HttpTarget, IsAnsweredByItsRule) {
  const TargetCase &C = GetParam();
  MainForm->SetFilesDir(Upd.string());
  std::string Target = C.Target;
  // 6 is the length of "<root>". The target becomes "/files/" followed by the absolute temporary
  // path, which must be taken as a name under the update folder and not found.
  std::size_t At = Target.find("<root>");
  if (At != std::string::npos)
    Target.replace(At, 6, Root.string());
  HttpAnswer A = Send(C.Method, Target);
  EXPECT_EQ(A.Status, C.Status);
  // A HEAD answer never has a body; its size is checked only through content-length, as a string
  // such as "10" for a.bin.
  if (std::string(C.Method) == "HEAD") {
    EXPECT_EQ(A.Body, "");
    if (C.Status == 200) {
      EXPECT_EQ(A.Header("content-length"), C.Answer);
      EXPECT_EQ(A.Header("content-type"), "application/octet-stream");
    }
  } else {
    EXPECT_EQ(A.Body, C.Answer);
    if (C.Status == 200) {
      EXPECT_EQ(A.Header("content-type"), "application/octet-stream");
    }
  }
  // Whatever was refused, the one server thread goes on serving.
  EXPECT_EQ(Send("GET", "/files/a.bin").Body, "firmware-a");
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpTarget, ::testing::ValuesIn(TargetCases),
                         [](const auto &I) { return std::string(I.param.Name); });

// Under POSIX, opening a FIFO for reading waits for a writer. Repeated refusals followed by a
// normal GET show that the server thread was not left waiting on the pipe.
TEST_F(HttpFiles, RequestsAfterAFifoAreStillAnswered) {
  MainForm->SetFilesDir(Upd.string());
  for (int Round = 0; Round < 3; ++Round) {
    EXPECT_EQ(Send("GET", "/files/pipe").Status, 403);
    EXPECT_EQ(Send("HEAD", "/pipe").Status, 403);
  }
  EXPECT_EQ(Send("GET", "/files/a.bin").Body, "firmware-a");
}

// The Range header is ignored: the status is 200 rather than 206, all 10 bytes come back, and both
// GET and HEAD announce accept-ranges: none.
TEST_F(HttpFiles, RangesAreNotServedTheWholeFileIs) {
  MainForm->SetFilesDir(Upd.string());
  HttpAnswer A = Exchange(Port, RequestBytes("GET", "/files/a.bin", "Range: bytes=2-4\r\n"));
  EXPECT_EQ(A.Status, 200);
  EXPECT_EQ(A.Body, "firmware-a");
  EXPECT_EQ(A.Header("accept-ranges"), "none");
  EXPECT_EQ(Send("HEAD", "/a.bin").Header("accept-ranges"), "none");
}

// The new folder takes effect for the next request: the same name now gives the second file, and
// HEAD reports 8, the length of "second-a".
TEST_F(HttpFiles, ANewUpdateFolderReplacesTheServedOne) {
  WriteFile(Root / "second" / "a.bin", "second-a");
  MainForm->SetFilesDir(Upd.string());
  EXPECT_EQ(Send("GET", "/files/a.bin").Body, "firmware-a");
  MainForm->SetFilesDir((Root / "second").string());
  EXPECT_EQ(MainForm->FilesDir, (Root / "second").string());
  EXPECT_EQ(Send("GET", "/files/a.bin").Body, "second-a");
  EXPECT_EQ(Send("HEAD", "/a.bin").Header("content-length"), "8");
}

TEST_F(HttpFiles, LargeFileIsStreamedWhole) {
  // 48u << 20 is 50,331,648 bytes. The I / 65536 term shifts the pattern every 64 KiB, so a
  // repeated or misplaced block would not match even though the values cycle every 251 bytes.
  std::string Bytes(48u << 20, '\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Bytes[I] = static_cast<char>((I * 7 + I / 65536) % 251);
  WriteFile(Upd / "big.img", Bytes);
  MainForm->SetFilesDir(Upd.string());
  HttpAnswer Head = Send("HEAD", "/big.img");
  EXPECT_EQ(Head.Header("content-length"), std::to_string(Bytes.size()));
  // Comparing with == inside EXPECT_TRUE keeps a failure message to the byte count instead of
  // printing the file.
  HttpAnswer Get = Exchange(Port, RequestBytes("GET", "/files/big.img"), 60000);
  EXPECT_EQ(Get.Status, 200);
  EXPECT_EQ(Get.Header("content-length"), std::to_string(Bytes.size()));
  EXPECT_TRUE(Get.Body == Bytes) << "received " << Get.Body.size() << " bytes";
}

TEST_F(HttpFiles, EmptyFileIsServedEmpty) {
  WriteFile(Upd / "empty.bin", "");
  MainForm->SetFilesDir(Upd.string());
  HttpAnswer Get = Send("GET", "/files/empty.bin");
  EXPECT_EQ(Get.Status, 200);
  EXPECT_EQ(Get.Header("content-length"), "0");
  EXPECT_EQ(Send("HEAD", "/empty.bin").Header("content-length"), "0");
}

// A client that asked for a large file and then reads it in its own way,
// while the next client asks for a small one.
struct SlowReaderCase {
  const char *Name;
  // Seconds it takes nothing (fewer once the next client was served), then
  // the bytes it takes every two seconds (0: all, as fast as they come).
  int PauseSeconds;
  // At 32 KiB every 2 s the client takes about 16 KiB/s, so the 16 MiB file would need about 1024
  // s.
  std::size_t BytesEvery2s;
  // True when the answer must end before the whole file arrived; false when every byte must still
  // reach the slow client.
  bool Cut;
};

const SlowReaderCase SlowReaders[] = {
    {"takes_nothing", 60, 0, true},
    {"takes_32_kib_every_2_s", 0, 32 << 10, true},
    // A controller that stops to write its flash, then reads on.
    {"pauses_20_s_then_takes_all", 20, 0, false},
};

class SlowReader : public HttpFiles, public ::testing::WithParamInterface<SlowReaderCase> {};

TEST_P(SlowReader, HoldsTheServerNoLongerThanTheStallTime) {
  const SlowReaderCase &C = GetParam();
  const std::size_t Size = 16u << 20;
  std::string Bytes(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I)
    Bytes[I] = static_cast<char>(I % 253);
  WriteFile(Upd / "big.img", Bytes);
  MainForm->SetFilesDir(Upd.string());
  // The slow request goes out before the reader thread starts and before the second client
  // connects, so the server takes this connection first.
  int Slow = test::ConnectLoopback(Port);
  ASSERT_GE(Slow, 0);
  ASSERT_TRUE(test::SendAllBytes(Slow, RequestBytes("GET", "/files/big.img")));
  std::string Got;
  bool Closed = false;
  std::atomic<bool> NextServed{false};
  std::thread Reader([&] {
    auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(C.PauseSeconds);
    while (!NextServed && std::chrono::steady_clock::now() < Until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (C.BytesEvery2s == 0) {
      Got += test::ReadUntilClosed(Slow, 60000, Closed);
      return;
    }
    // At most 40 rounds of 2 s, about 80 s; reading stops once the server closes or the second
    // client has been served.
    for (int Round = 0; Round < 40 && !Closed && !NextServed; ++Round) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      char Buffer[4096];
      for (std::size_t Taken = 0; Taken < C.BytesEvery2s;) {
        // Each recv asks for no more than the rest of this round's share; 0 or a negative result
        // counts as the connection being closed.
        ssize_t N = ::recv(Slow, Buffer, std::min(sizeof Buffer, C.BytesEvery2s - Taken), 0);
        if (N <= 0) {
          Closed = true;
          break;
        }
        Got.append(Buffer, static_cast<std::size_t>(N));
        Taken += static_cast<std::size_t>(N);
      }
    }
    // What the server had sent before it dropped the answer, then the end.
    if (!Closed)
      Got += test::ReadUntilClosed(Slow, 10000, Closed);
  });
  // The slow client was accepted first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The second client must be answered within 35 s while the first still holds its connection.
  HttpAnswer Next = Exchange(Port, RequestBytes("GET", "/files/a.bin"), 35000);
  NextServed = true;
  EXPECT_EQ(Next.Status, 200);
  EXPECT_EQ(Next.Body, "firmware-a");
  Reader.join();
  ::close(Slow);
  EXPECT_TRUE(Closed);
  // The status line must say 200 even when the body was cut short.
  HttpAnswer Slowly = test::ParseAnswer(Got);
  EXPECT_EQ(Slowly.Status, 200);
  if (C.Cut)
    EXPECT_LT(Slowly.Body.size(), Size);
  else
    EXPECT_TRUE(Slowly.Body == Bytes) << "received " << Slowly.Body.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowReader, ::testing::ValuesIn(SlowReaders),
                         [](const auto &I) { return std::string(I.param.Name); });

// The server on its own, with a short time for clients to send their request.
class HttpBounds : public ::testing::Test {
protected:
  // Port 0 leaves the choice to the system, and Port() gives the port in use; the third argument
  // is the 400 ms a client has to send its request.
  HttpBounds()
      : Server([](const httplib::Request &, httplib::Response &Response) {
          Response.status = 204;
        }, 0, std::chrono::milliseconds(400)) {}
  TWebserverThread Server;
};

struct SlowClientCase {
  const char *Name;
  // Sent at once, then one more byte every 100 ms for as long as the server takes them:
  // each read is quick, the request never ends.
  const char *Start;
  const char *Byte;
};

const SlowClientCase SlowClients[] = {
    {"trickling_request_line", "GET /files/", "a"},
    {"trickling_header", "GET /files/a.bin HTTP/1.1\r\nX-Slow: ", "a"},
    // A new short header line every 100 ms.
    {"endless_headers", "GET /files/a.bin HTTP/1.1\r\n", "X:a\r\n"},
};

class SlowClient : public HttpBounds, public ::testing::WithParamInterface<SlowClientCase> {};

// The trickle ends when a send fails, which happens once the server has closed the slow
// connection, or when Stop is set after the second answer.
TEST_P(SlowClient, CannotHoldTheServerFromTheNextClient) {
  const SlowClientCase &C = GetParam();
  ASSERT_TRUE(Server.Listening());
  int Slow = test::ConnectLoopback(Server.Port());
  ASSERT_GE(Slow, 0);
  ASSERT_TRUE(test::SendAllBytes(Slow, C.Start));
  std::atomic<bool> Stop{false};
  std::thread Trickle([&] {
    for (int I = 0; I < 200 && !Stop; ++I) {
      if (!test::SendAllBytes(Slow, C.Byte))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // The slow client was accepted first; the next one must not wait for it to finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // 10 s is far beyond the 400 ms limit, yet far short of the 20 s the trickle can last.
  HttpAnswer Next = Exchange(Server.Port(), RequestBytes("GET", "/x"), 10000);
  Stop = true;
  Trickle.join();
  EXPECT_EQ(Next.Status, 204);
  bool Closed;
  // Within 5 s the server must have closed the slow connection.
  test::ReadUntilClosed(Slow, 5000, Closed);
  EXPECT_TRUE(Closed);
  ::close(Slow);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowClient, ::testing::ValuesIn(SlowClients),
                         [](const auto &I) { return std::string(I.param.Name); });

struct HeadSizeCase {
  const char *Name;
  int HeaderLines;
  int Status;
};

// Each filler line is about 1,015 bytes, so 10 lines give about 10 KiB of headers, which are
// accepted, and 40 give about 40 KiB, which are refused with 400.
const HeadSizeCase HeadSizes[] = {
    {"ten_kib_of_headers", 10, 204},
    {"forty_kib_of_headers", 40, 400},
};

class RequestHeadSize : public HttpBounds, public ::testing::WithParamInterface<HeadSizeCase> {};

TEST_P(RequestHeadSize, IsBounded) {
  const HeadSizeCase &C = GetParam();
  std::string Headers;
  for (int I = 0; I < C.HeaderLines; ++I)
    Headers += "X-Filler-" + std::to_string(I) + ": " + std::string(1000, 'f') + "\r\n";
  EXPECT_EQ(Exchange(Server.Port(), RequestBytes("GET", "/x", Headers)).Status, C.Status);
  // A request refused for its size leaves the server answering the next one.
  EXPECT_EQ(Exchange(Server.Port(), RequestBytes("GET", "/x")).Status, 204);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestHeadSize, ::testing::ValuesIn(HeadSizes),
                         [](const auto &I) { return std::string(I.param.Name); });

TEST(HttpListen, APortInUseIsReportedAndNotShared) {
  // Held the way a program that welcomes sharing would hold it.
  int Holder = ::socket(AF_INET, SOCK_STREAM, 0);
  int Yes = 1;
  ::setsockopt(Holder, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof Yes);
  ::setsockopt(Holder, SOL_SOCKET, SO_REUSEPORT, &Yes, sizeof Yes);
  // Binding port 0 on any address lets the kernel pick a free port; getsockname reads it back.
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(Holder, reinterpret_cast<sockaddr *>(&A), sizeof A), 0);
  ASSERT_EQ(::listen(Holder, 1), 0);
  socklen_t Length = sizeof A;
  ::getsockname(Holder, reinterpret_cast<sockaddr *>(&A), &Length);
  int Port = ntohs(A.sin_port);

  // The server reports the failed bind on stderr; it lives in an inner block, so its destructor
  // has run before the capture ends.
  testing::internal::CaptureStderr();
  {
    TWebserverThread Server([](const httplib::Request &, httplib::Response &) {}, Port);
    // The server must not share the port even though the holder allows it, and Port() gives -1.
    EXPECT_FALSE(Server.Listening());
    EXPECT_EQ(Server.Port(), -1);
  }
  std::string Logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(Logged.find("cannot listen on port " + std::to_string(Port) + " (Address already in use)"),
            std::string::npos)
      << Logged;
  ::close(Holder);
}

} // namespace
