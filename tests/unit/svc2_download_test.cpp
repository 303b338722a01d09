// Network downloads against a local HTTP server: success, HTTP failures,
// time-outs and broken connections, with no partial file left behind and
// an existing file kept intact; the batch rules; the page replies, in place
// and from background jobs (the same replies, sent only from the owner's
// thread, and transfers stopped when the jobs end).
#include "bridge/BackgroundJobs.h"
#include "bridge/Replies.h"
#include "bridge/ScriptEscape.h"
#include "bridge/commands/DownloadCommands.h"
#include "bridge/commands/FetchReply.h"
#include "bridge/commands/PageLimits.h"
#include "common/Text.h"
#include "platform/CurlHttpClient.h"
#include "platform/DownloadJobs.h"
#include "platform/PendingFile.h"
#include "svc2_http_server.h"
#include "svc2_page.h"
#include "svc2_posted_tasks.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <regex>
#include <set>
#include <thread>

namespace brn::platform {
namespace {

using test::HttpTestServer;
using test::Route;
using test::TempDir;

// Every file in the folder, so a stray temporary file shows.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), dir).string());
  // Directory iteration has no fixed order, so the names are sorted before tests compare them with
  // a literal list. Only regular files are listed; a folder that a download created does not show
  // by itself.
  std::sort(names.begin(), names.end());
  return names;
}

// Fixture for downloadToFile and fetchToMemory, run with the real curl client. GoogleTest builds a
// new fixture for each test, so the request count and the folder start afresh every time.
class DownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The length is given because a string built from the bare literal would end at the leading
    // NUL and be empty. The ten bytes are NUL, 1, the six letters, 0xFF and the literal's own
    // terminating NUL. This makes the route a check that bodies are carried by length and not as C
    // strings.
    server.route("/data.bin", Route{200, "OK", "application/x-test", std::string("\0\1binary\xFF", 10)});
    server.route("/empty", Route{200, "OK", "text/plain", ""});
    server.route("/gone", Route{410, "Gone Away", "text/html", "<p>gone</p>"});
    server.route("/slow", Route{200, "OK", "text/plain", "late", 1500});
    server.route("/broken", Route{200, "OK", "text/plain", std::string(100000, 'z'), 0, 5000});
    server.route("/moved", Route{302, "Found", "", "", 0, 0, "/data.bin"});
  }
  HttpTestServer server;
  CurlHttpClient http;
  TempDir dir;
};

TEST_F(DownloadTest, SuccessWritesTheFileAndItsFolders) {
  const std::string target = dir.file("a/b/c.bin");
  // Neither a nor a/b exists yet, so success here also shows that the folders on the way to the
  // target are created.
  const auto o = downloadToFile(http, server.url("/data.bin"), target, false, 5000);
  ASSERT_TRUE(o.success) << o.error;
  EXPECT_EQ(o.size, 10u);
  EXPECT_EQ(o.contentType, "application/x-test");
  EXPECT_EQ(test::readFile(target), std::string("\0\1binary\xFF", 10));
  // The full listing is compared, not just the target, so a temporary file left next to c.bin
  // would fail here too.
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a/b/c.bin"});
  // Redirects are followed.
  const auto r = downloadToFile(http, server.url("/moved"), dir.file("r.bin"), false, 5000);
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.size, 10u);
}

TEST_F(DownloadTest, FailuresLeaveNoFileBehind) {
  struct Case {
    std::string path;
    std::string error; // the expected text's start
    bool anywhere;     // or a part of it, where libcurl's wording differs between releases
  };
  const Case cases[] = {
      {"/gone", "HTTP 410: Gone Away", false},
      {"/nothing-here", "HTTP 404: Not Found", false},
      {"/slow", "Operation timed out", false},
      // "transfer closed with 95000 bytes remaining to read" (libcurl 7.88),
      // "end of response with 95000 bytes missing" (8.14): both say how much.
      {"/broken", "95000 bytes", true},
  };
  for (const auto& c : cases) {
    const auto o = downloadToFile(http, server.url(c.path), dir.file("out.bin"), false, 300);
    EXPECT_FALSE(o.success) << c.path;
    if (c.anywhere)
      EXPECT_NE(o.error.find(c.error), std::string::npos) << c.path << ": " << o.error;
    else
      EXPECT_EQ(o.error.rfind(c.error, 0), 0u) << c.path << ": " << o.error;
    EXPECT_TRUE(filesIn(dir.path()).empty()) << c.path;
  }
  const auto refused = downloadToFile(http, "http://127.0.0.1:1/x", dir.file("out.bin"), false, 2000);
  EXPECT_FALSE(refused.success);
  EXPECT_NE(refused.error.find("127.0.0.1"), std::string::npos) << refused.error;
  const auto scheme = downloadToFile(http, "file:///etc/hostname", dir.file("out.bin"), false, 2000);
  EXPECT_FALSE(scheme.success) << "only http and https are fetched";
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(DownloadTest, ExistingFileRules) {
  const std::string target = dir.file("keep.txt");
  test::writeFile(target, "old");
  // overwrite false: refused before any request.
  const int before = server.requests();
  const auto refused = downloadToFile(http, server.url("/data.bin"), target, false, 5000);
  EXPECT_EQ(refused.error, "File already exists");
  EXPECT_EQ(server.requests(), before);
  // overwrite true and a failure: the old contents stay.
  const auto failed = downloadToFile(http, server.url("/gone"), target, true, 5000);
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(test::readFile(target), "old");
  // overwrite true and success: replaced.
  ASSERT_TRUE(downloadToFile(http, server.url("/data.bin"), target, true, 5000).success);
  EXPECT_EQ(test::readFile(target).size(), 10u);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST_F(DownloadTest, FetchToMemory) {
  auto o = fetchToMemory(http, server.url("/data.bin"), 5000);
  ASSERT_TRUE(o.success);
  EXPECT_EQ(o.body, std::string("\0\1binary\xFF", 10));
  o = fetchToMemory(http, server.url("/empty"), 5000);
  // An empty body is a valid result. Callers have to look at success, because an empty body also
  // comes with a failure, as the /gone case below shows.
  EXPECT_TRUE(o.success);
  EXPECT_EQ(o.body, "");
  o = fetchToMemory(http, server.url("/gone"), 5000);
  EXPECT_EQ(o.error, "HTTP 410: Gone Away");
  // The server sent "<p>gone</p>" along with the 410. That error page must not be handed on as if
  // it were the requested content.
  EXPECT_EQ(o.body, "");
  o = fetchToMemory(http, std::string("http://127.0.0.1/\0evil", 22), 5000);
  EXPECT_FALSE(o.success) << "a NUL inside the address is refused";
}

// Answers without end, in pieces of 1 KiB, until the sink refuses.
struct EndlessHttp : HttpClient {
  // The sink's result is not looked at, so the loop can end early only by an exception thrown from
  // the sink. If the sink takes all 1000000 pieces of 1024 bytes, the test is marked as failed.
  HttpResponse get(const std::string&, int, const BodySink& sink) override {
    const std::string piece(1024, 'x');
    for (int i = 0; i < 1000000; ++i) sink(piece);
    ADD_FAILURE() << "the sink took a gigabyte";
    return {200, "OK", "text/plain"};
  }
};

TEST_F(DownloadTest, FetchToMemoryStopsAtItsLimit) {
  // The body of /data.bin is 10 bytes.
  EXPECT_TRUE(fetchToMemory(http, server.url("/data.bin"), 5000, 10).success);
  // The limit is inclusive: ten bytes pass with a limit of 10 above and fail with a limit of 9
  // here. What had been read so far is dropped, so the body comes back empty.
  auto o = fetchToMemory(http, server.url("/data.bin"), 5000, 9);
  EXPECT_FALSE(o.success);
  EXPECT_EQ(o.error, "Response is too large to read into the page (more than 9 bytes)");
  EXPECT_EQ(o.body, "");

  EndlessHttp endless;
  // 97 pieces make 99328 bytes and still fit under 100000; the 98th brings the total to 100352, so
  // the transfer must be given up there. The zero time-out has no effect on this client, which
  // ignores it.
  o = fetchToMemory(endless, "http://endless/", 0, 100000);
  EXPECT_EQ(o.error, "Response is too large to read into the page (more than 100000 bytes)");
  EXPECT_EQ(o.body, "");
}

TEST(PendingFileTest, AbandonedWriteRemovesItsTemporaryFile) {
  TempDir dir;
  {
    // The inner block ends the object's life without a commit, and the listing after the block
    // looks at what its destructor left. Inside the block the temporary file must really exist, or
    // the later check would prove nothing.
    PendingFile f(dir.file("x.txt"));
    f.write("partial");
    EXPECT_TRUE(std::filesystem::exists(f.tempPath()));
  }
  EXPECT_TRUE(filesIn(dir.path()).empty());
  // Refusing to replace keeps the target and removes the temporary file.
  test::writeFile(dir.file("x.txt"), "old");
  {
    // Opening and writing do not fail although the target exists; the conflict is raised by
    // commit(false). The target may therefore appear at any time before the commit and is still
    // not replaced.
    PendingFile f(dir.file("x.txt"));
    f.write("new");
    EXPECT_THROW(f.commit(false), TargetExistsError);
  }
  EXPECT_EQ(test::readFile(dir.file("x.txt")), "old");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"x.txt"});
}

// ---------------------------------------------------------------- batch rules

// Answers from a list; records every requested address.
struct FakeHttp : HttpClient {
  std::map<std::string, std::pair<long, std::string>> answers; // url → (status, body)
  std::vector<std::string> requested;
  HttpResponse get(const std::string& url, int, const BodySink& sink) override {
    requested.push_back(url);
    auto it = answers.find(url);
    // An address that is not in the list acts like a failed connection: an exception and no
    // status. A 404 in the list is the other kind of failure, a normal return with a bad status.
    if (it == answers.end()) throw HttpError("Could not resolve host: " + url);
    // The body reaches the sink before the status is returned, so the code under test receives
    // bytes it may have to throw away afterwards.
    sink(it->second.second);
    return HttpResponse{it->second.first, standardReasonPhrase(it->second.first), "text/plain"};
  }
};

using Json = nlohmann::ordered_json;

TEST(DownloadBatch, ItemsInOrderWithProgressAndStopOnError) {
  TempDir dir;
  FakeHttp http;
  http.answers = {{"u1", {200, "one"}}, {"u2", {404, ""}}, {"u3", {200, "three"}}};
  // u2 fails in the middle, between two items that succeed. This is what separates the two runs
  // below: the first must end at u2, the second must go on to u3.
  const Json items = Json::array({{{"url", "u1"}, {"filePath", dir.file("1.txt")}},
                                  {{"url", "u2"}, {"filePath", dir.file("2.txt")}},
                                  {{"url", "u3"}, {"filePath", dir.file("3.txt")}}});
  std::vector<std::string> progress;
  // Turns each progress call into one line such as "1/3 1.txt ok", so number, total, name, outcome
  // and order are all compared at once.
  auto record = [&](int done, int total, const std::string& name, bool ok) {
    progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name + (ok ? " ok" : " failed"));
  };

  BatchOptions stop;
  stop.stopOnError = true;
  Json results = downloadBatch(http, items, stop, record);
  // Two results for three items: the failed one is still reported, and the one after it was not
  // tried, so it has no entry.
  ASSERT_EQ(results.size(), 2u);
  // ordered_json keeps its members in the order of insertion, so comparing the dumped text checks
  // the member order as well as the values.
  EXPECT_EQ(results[0].dump(),
            Json({{"success", true}, {"filePath", dir.file("1.txt")}, {"size", 3}, {"contentType", "text/plain"}}).dump());
  EXPECT_EQ(results[1].dump(),
            Json({{"success", false}, {"filePath", dir.file("2.txt")}, {"error", "HTTP 404: Not Found"}}).dump());
  // The item that stops the batch gets a result but no progress call, so a page cannot rely on
  // progress to learn of the failure.
  EXPECT_EQ(progress, std::vector<std::string>{"1/3 1.txt ok"});

  progress.clear();
  // 1.txt is still there from the first run, so overwriting has to be on for it to succeed again.
  // With stopOnError off, the failed u2 gets its progress call too and u3 follows.
  results = downloadBatch(http, items, BatchOptions{true, 1000, false}, record);
  EXPECT_EQ(results.size(), 3u);
  EXPECT_EQ(progress, (std::vector<std::string>{"1/3 1.txt ok", "2/3 2.txt failed", "3/3 3.txt ok"}));
}

TEST(DownloadBatch, MissingMembersFailWithoutProgressAndAreNotCounted) {
  TempDir dir;
  FakeHttp http;
  http.answers = {{"u1", {200, "one"}}};
  // The first item has no filePath and the third has a null url, which counts as missing just like
  // an absent member. Only the middle one can be fetched.
  const Json items = Json::array({{{"url", "u1"}}, {{"url", "u1"}, {"filePath", dir.file("a.txt")}},
                                  {{"filePath", dir.file("b.txt")}, {"url", nullptr}}});
  std::vector<std::string> progress;
  BatchOptions stop;
  stop.stopOnError = true; // does not apply to missing members
  const Json results = downloadBatch(http, items, stop, [&](int d, int t, const std::string& n, bool) {
    progress.push_back(std::to_string(d) + "/" + std::to_string(t) + " " + n);
  });
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].dump(), R"({"success":false,"filePath":"","error":"Missing url or filePath"})");
  EXPECT_EQ(results[2]["error"], "Missing url or filePath");
  // The first number counts only items that were tried, so a.txt is 1 although it stands second.
  // The total counts the whole list, incomplete items included, so the count here ends at 1 of 3.
  EXPECT_EQ(progress, std::vector<std::string>{"1/3 a.txt"});
}

TEST(DownloadBatch, MalformedListFetchesNothing) {
  FakeHttp http;
  http.answers = {{"u1", {200, "one"}}};
  TempDir dir;
  const Json items = Json::array({{{"url", "u1"}, {"filePath", dir.file("a.txt")}}, "not an object"});
  // The first item is complete and could be fetched, but the second is a plain string. As no
  // address may have been requested afterwards, the whole list has to be checked before the first
  // transfer starts.
  EXPECT_THROW(downloadBatch(http, items, {}, {}), std::invalid_argument);
  EXPECT_THROW(downloadBatch(http, Json::object(), {}, {}), std::invalid_argument);
  EXPECT_TRUE(http.requested.empty());
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

} // namespace
} // namespace brn::platform

// ---------------------------------------------------------------- page replies

namespace brn::bridge {
namespace {

using test::HttpTestServer;
using test::Route;
using test::TempDir;

// Stands in for the user. Tests queue answers in advance, and the folder picker and the yes/no
// question take them from the same queue in the order they are asked. The log keeps each question,
// so a test can also check that none was asked.
struct NoDialogs : platform::DialogService {
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> log;
  std::optional<std::string> next() {
    // An empty queue gives the same result as a queued nullopt: the user closed the dialog. A
    // question the test did not expect is therefore cancelled and does not block.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> openFile(const platform::FileDialogRequest&) override { return {}; }
  std::vector<std::string> openFiles(const platform::FileDialogRequest&) override { return {}; }
  std::optional<std::string> saveFile(const platform::FileDialogRequest&, bool) override { return {}; }
  std::optional<std::string> selectFolder(const std::string& t) override {
    log.push_back("folder " + t);
    return next();
  }
  bool askYesNo(const std::string& q) override {
    log.push_back("ask " + q);
    auto a = next();
    // Only the exact text "yes" agrees. A cancelled dialog or another text counts as No.
    return a && *a == "yes";
  }
};

// Fixture for the page commands without background jobs: a message is sent through the dispatcher
// and its reply is already there when the call returns.
class DownloadCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    server.route("/a.txt", Route{200, "OK", "text/plain; charset=utf-8", "hello"});
    server.route("/gone", Route{404, "Not Found", "text/plain", "x"});
    registerDownloadCommands(page.dispatcher, page.env, http, dialogs);
  }
  HttpTestServer server;
  platform::CurlHttpClient http;
  NoDialogs dialogs;
  test::PageSide page;
  TempDir dir;
};

TEST_F(DownloadCommandsTest, DownloadFromUrlReplies) {
  // The name holds both kinds of quotes, which would break the reply script if the path were put
  // into it unescaped.
  const std::string target = dir.file("it's \"here\".txt");
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", server.url("/a.txt")},
                      {"filePath", target}}),
            "window.cb({success: true, filePath: \"" + bridge::EscapeForScript(target) +
                "\", size: 5, contentType: \"text/plain; charset=utf-8\"});");
  // The file written by the first message is now in the way, and overwrite was not given, so the
  // default must be to refuse.
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", server.url("/a.txt")},
                      {"filePath", target}}),
            R"(window.cb({success: false, error: "File already exists"});)");
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", server.url("/gone")},
                      {"filePath", dir.file("g.txt")}}),
            R"(window.cb({success: false, error: "HTTP 404: Not Found"});)");
  EXPECT_FALSE(std::filesystem::exists(dir.file("g.txt")));
  // An empty url is treated like an absent one, and the reply comes without a request.
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", ""}, {"filePath", "x"}}),
            R"(window.cb({success: false, error: "Missing required parameters"});)");
  // A member of the wrong type is reported to the page as a normal failure reply. The address "u"
  // could not be fetched either, so this text shows that the members are read before the transfer
  // is tried.
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", "u"}, {"filePath", "x"},
                      {"timeout", "soon"}}),
            R"(window.cb({success: false, error: "Member timeout is not an integer"});)");
}

TEST_F(DownloadCommandsTest, FetchToBase64Replies) {
  EXPECT_EQ(page.one({{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}, {"url", server.url("/a.txt")}}),
            R"(if (window.cb) {   window.cb("aGVsbG8=", null); })");
  server.route("/empty", Route{200, "OK", "text/plain", ""});
  // An empty file gives an empty string as the first argument, not null. The page can thus tell it
  // from a failure, where the first argument is null and the second holds the error.
  EXPECT_EQ(page.one({{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}, {"url", server.url("/empty")}}),
            R"(if (window.cb) {   window.cb("", null); })");
  EXPECT_EQ(page.one({{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}, {"url", server.url("/gone")}}),
            R"(if (window.cb) {   window.cb(null, "HTTP 404: Not Found"); })");
  EXPECT_EQ(page.one({{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}}),
            R"(window.cb(null, "Missing required parameters");)");
}

// A server whose answer is one piece of `size` zero bytes, mapped but
// never touched unless someone reads them.
struct HugeAnswerHttp : platform::HttpClient {
  explicit HugeAnswerHttp(std::size_t size) : size(size) {
    // Reserves address space only. MAP_NORESERVE asks for no swap to be set aside, and pages get
    // memory when touched, so a size above the page limit costs next to nothing as long as nobody
    // reads it.
    pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~HugeAnswerHttp() override { ::munmap(pages, size); }
  platform::HttpResponse get(const std::string&, int, const platform::BodySink& sink) override {
    // The whole answer arrives as one piece. The limit must be compared with the piece's length
    // before anything is copied, since a check afterwards would first read every page of the
    // mapping.
    sink(std::string_view(static_cast<const char*>(pages), size));
    return {200, "OK", "text/plain"};
  }
  std::size_t size;
  void* pages;
};

TEST(FetchToBase64, ResponseOverThePageLimitFails) {
  // One byte over the limit, the smallest size that has to fail.
  HugeAnswerHttp http(kMaxPageTransferBytes + 1);
  ASSERT_NE(http.pages, MAP_FAILED);
  NoDialogs dialogs;
  test::PageSide page;
  registerDownloadCommands(page.dispatcher, page.env, http, dialogs);
  EXPECT_EQ(page.one({{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}, {"url", "http://huge/"}}),
            "if (window.cb) {   window.cb(null, \"Response is too large to read into the page (more than " +
                std::to_string(kMaxPageTransferBytes) + " bytes)\"); }");
}

TEST(FetchReply, SameTextAsTheGeneralReplyHelpers) {
  // Base64 works on groups of three bytes, so the sizes cover the remainders 0, 1 and 2, and with
  // them no padding, two padding signs and one. The last size, 3145729 bytes, is a large body with
  // one byte left over.
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 57u, 3u * 1024 * 1024 + 1}) {
    std::string body(n, '\0');
    // 37 is odd, so the low byte of i * 37 + 11 takes all 256 values before it repeats: 11, 48, 85
    // and so on. The large body therefore contains every byte value, NUL included.
    for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>(i * 37 + 11);
    EXPECT_EQ(fetchSuccessScript("webFilesFetchToBase64Callback_1_x", body),
              reply::guardedCall("webFilesFetchToBase64Callback_1_x", reply::base64(text::base64Encode(body))))
        << n;
  }
}

TEST_F(DownloadCommandsTest, BatchRepliesAndProgressCalls) {
  const std::string a = dir.file("x/a.txt");
  const nlohmann::ordered_json msg = {
      {"type", "web.files.downloadBatch"},
      {"callbackId", "cb"},
      {"progressCallbackId", "cb_progress"},
      {"parallel", 10},
      {"downloads", {{{"url", server.url("/a.txt")}, {"filePath", a}}, {{"url", server.url("/a.txt")}}}}};
  const auto scripts = page.send(msg);
  // One progress call and the reply. The second item has no filePath, so it appears in the reply
  // but causes no progress call.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], R"(if (window.cb_progress) window.cb_progress(1, 2, {filename: "a.txt", success: true});)");
  // The batch reply is JSON with quoted member names, unlike the bare names in the progress call,
  // so the path is expected with JSON escaping here and not with EscapeForScript.
  EXPECT_EQ(scripts[1], "window.cb([{\"success\":true,\"filePath\":" + nlohmann::json(a).dump() +
                            ",\"size\":5,\"contentType\":\"text/plain; charset=utf-8\"},{\"success\":false,"
                            "\"filePath\":\"\",\"error\":\"Missing url or filePath\"}]);");

  EXPECT_EQ(page.one({{"type", "web.files.downloadBatch"}, {"callbackId", "cb"}}), "window.cb([]);");
  // Without a callbackId there is nobody to answer, so no script at all may be run, not even one
  // with an empty list.
  EXPECT_TRUE(page.send({{"type", "web.files.downloadBatch"}, {"downloads", nlohmann::json::array()}}).empty());
  // A list with malformed entries is refused as a whole: two bad items give a single error entry.
  // It still comes inside an array, so the page's callback gets the same kind of value as on
  // success.
  EXPECT_EQ(page.one({{"type", "web.files.downloadBatch"}, {"callbackId", "cb"}, {"downloads", {1, 2}}}),
            R"(window.cb([{success: false, error: "Download item 1 is not an object"}]);)");
}

TEST_F(DownloadCommandsTest, SaveBase64DataFromThePage) {
  const auto save = [&](nlohmann::ordered_json extra) {
    nlohmann::ordered_json m = {{"type", "web.files.download"}, {"callbackId", "cb"}};
    // Members in extra are added to the basic message, or replace those already there.
    for (auto& [k, v] : extra.items()) m[k] = v;
    return page.one(m);
  };
  const std::string folder = dir.file("out");
  // No filename: download.bin; the folder is created.
  EXPECT_EQ(save({{"data", "aGk="}, {"path", folder}}),
            "window.cb({success: true, path: \"" + folder + "/download.bin\"});");
  EXPECT_EQ(test::readFile(folder + "/download.bin"), "hi");
  // Existing file: asked; No cancels, Yes replaces.
  dialogs.answers = {"no", "yes"};
  EXPECT_EQ(save({{"data", "eA=="}, {"path", folder}}),
            R"(window.cb({success: false, error: "Download cancelled - file exists"});)");
  EXPECT_EQ(save({{"data", "eA=="}, {"path", folder}}),
            "window.cb({success: true, path: \"" + folder + "/download.bin\"});");
  EXPECT_EQ(test::readFile(folder + "/download.bin"), "x");
  // overwrite true replaces without asking.
  dialogs.log.clear();
  // The path ends in a slash here, and the reply must still show a single one before download.bin.
  EXPECT_EQ(save({{"data", "eXk="}, {"path", folder + "/"}, {"overwrite", true}}),
            "window.cb({success: true, path: \"" + folder + "/download.bin\"});");
  EXPECT_TRUE(dialogs.log.empty());
  // No path: the folder picker; cancelling it.
  dialogs.answers = {std::nullopt};
  EXPECT_EQ(save({{"data", "eA=="}, {"filename", "f.bin"}}),
            R"(window.cb({success: false, error: "Download cancelled by user"});)");
  EXPECT_EQ(dialogs.log.back(), "folder Select Download Folder");
  dialogs.answers = {folder};
  EXPECT_EQ(save({{"data", "eA=="}, {"filename", "f.bin"}}),
            "window.cb({success: true, path: \"" + folder + "/f.bin\"});");

  EXPECT_EQ(save({{"data", "!!"}, {"path", folder}}).rfind(R"(window.cb({success: false, error: "Invalid base64 data: )", 0),
            0u);
  // An empty filename is an error, while an absent one falls back to download.bin as shown at the
  // start of this test.
  EXPECT_EQ(save({{"data", "eA=="}, {"filename", ""}, {"path", folder}}),
            R"(window.cb({success: false, error: "Missing required parameters"});)");
  EXPECT_TRUE(page.send({{"type", "web.files.download"}, {"data", "eA=="}}).empty());
}


// ---------------------------------------------------------------- on workers

using namespace std::chrono_literals;

// Lists relative paths in sorted order, names with a leading dot included, so the temporary file
// of a running download is seen. Empty folders are not.
std::vector<std::string> filesBelow(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A client whose requests hand over the first half of their body, then
// wait for a permit from the test (or for their stop); it records the
// threads it was called on.
struct GatedHttp : platform::HttpClient {
  std::string body = std::string("0123456789", 10);

  platform::HttpResponse get(const std::string& url, int timeoutMs, const platform::BodySink& sink) override {
    // An empty stop token can never ask for a stop, so a request made through this overload waits
    // until a permit comes.
    return get(url, timeoutMs, sink, {});
  }
  platform::HttpResponse get(const std::string&, int, const platform::BodySink& sink, std::stop_token stop) override {
    {
      // The lock covers only the set of threads and is released before the sink is called, so
      // several requests can deliver their first half at the same time.
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    // The first half is handed over before the request counts as waiting. Once waitForWaiting
    // returns true, the first five bytes of each waiting request have already gone through its
    // sink.
    sink(std::string_view(body).substr(0, body.size() / 2));
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    // This wait returns the value of the predicate, so it is false only when a stop was asked for
    // and no permit is available. If both are there, the request goes on and completes.
    const bool permitted = changed.wait(lock, stop, [this] { return permits > 0; });
    --waiting;
    if (!permitted) {
      ++stopped;
      throw platform::HttpError(std::string(platform::kRequestStopped));
    }
    // Each permit lets one request finish. Which of several waiting requests takes it is not
    // fixed, so tests must not depend on the order.
    --permits;
    // Released before the second sink call, as writing the data must not hold up the other
    // requests or the test thread.
    lock.unlock();
    sink(std::string_view(body).substr(body.size() / 2));
    return {200, "OK", "text/plain"};
  }

  // True once `count` requests wait for a permit.
  bool waitForWaiting(int count) {
    std::unique_lock lock(mutex);
    // waiting is the number of requests blocked now, not a running total, and falls again as they
    // finish. The ten-second bound turns a request that never comes into a failed test and not a
    // hang.
    return changed.wait_for(lock, 10s, [&] { return waiting >= count; });
  }
  void permit(int count) {
    std::lock_guard lock(mutex);
    // Permits add up and are kept, so one given before a request begins to wait is not lost.
    // Waking everyone is needed because test and requests wait on the same condition for different
    // things.
    permits += count;
    changed.notify_all();
  }
  int waitingNow() {
    std::lock_guard lock(mutex);
    return waiting;
  }

  std::mutex mutex;
  // The _any variant is needed: only it has the wait that takes a stop token and wakes when a stop
  // is requested.
  std::condition_variable_any changed;
  int waiting = 0;
  int permits = 0;
  int stopped = 0;
  std::set<std::thread::id> threads;
};

// Fixture for the same commands with background jobs. Transfers run on workers and block in
// GatedHttp until permitted; their replies queue up in posted and run only when the test calls
// runNext on its own thread.
class JobDownloadCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    page.env.runScript = [this](const std::string& s) {
      // Notes the thread of each script call, so a test can prove that no worker talked to the
      // page directly.
      scriptThreads.insert(std::this_thread::get_id());
      page.scripts.push_back(s);
    };
    jobs.emplace(posted.post());
    page.env.jobs = &*jobs;
    registerDownloadCommands(page.dispatcher, page.env, http, dialogs);
  }
  test::PostedTasks posted;
  test::PageSide page;
  std::set<std::thread::id> scriptThreads;
  GatedHttp http;
  NoDialogs dialogs;
  TempDir dir;
  // Last, so its workers are stopped while the rest is still there.
  std::optional<BackgroundJobs> jobs;
};

TEST_F(JobDownloadCommandsTest, DispatchReturnsAtOnceAndRepliesComeThroughThePost) {
  const std::string target = dir.file("a.bin");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(page.send({{"type", "web.files.downloadFromUrl"}, {"callbackId", "dl"}, {"url", "http://gated/a"},
                         {"filePath", target}})
                  .empty());
  EXPECT_TRUE(page.send({{"type", "web.files.fetchToBase64"}, {"callbackId", "fetch"}, {"url", "http://gated/b"}}).empty());
  // Both requests are blocked at the same time, which is possible only if each has a worker of its
  // own.
  ASSERT_TRUE(http.waitForWaiting(2));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // Another command is answered meanwhile, in place.
  EXPECT_EQ(page.one({{"type", "web.files.downloadFromUrl"}, {"callbackId", "quick"}, {"url", ""}, {"filePath", "x"}}),
            R"(window.quick({success: false, error: "Missing required parameters"});)");
  EXPECT_FALSE(posted.runNext(100ms)) << "a reply before the transfer ended";
  EXPECT_FALSE(std::filesystem::exists(target)) << "the target appears only once complete";

  http.permit(2);
  page.scripts.clear();
  ASSERT_TRUE(posted.runNext());
  ASSERT_TRUE(posted.runNext());
  EXPECT_FALSE(posted.runNext(100ms)) << "one reply per command";
  // The two transfers may finish in either order, so the replies are sorted first; "if" comes
  // before "window".
  std::sort(page.scripts.begin(), page.scripts.end());
  EXPECT_EQ(page.scripts, (std::vector<std::string>{
                              R"(if (window.fetch) {   window.fetch("MDEyMzQ1Njc4OQ==", null); })",
                              "window.dl({success: true, filePath: \"" + target +
                                  "\", size: 10, contentType: \"text/plain\"});",
                          }));
  EXPECT_EQ(test::readFile(target), "0123456789");
  // The transfers ran on workers; the page heard only from this thread.
  EXPECT_FALSE(http.threads.count(std::this_thread::get_id()));
  EXPECT_EQ(scriptThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(JobDownloadCommandsTest, BatchFetchesOneItemAtATimeAndReportsBetween) {
  const nlohmann::ordered_json msg = {
      {"type", "web.files.downloadBatch"},
      {"callbackId", "cb"},
      {"progressCallbackId", "cb_progress"},
      {"downloads", {{{"url", "u1"}, {"filePath", dir.file("1.bin")}}, {{"url", "u2"}}, {{"url", "u3"}, {"filePath", dir.file("3.bin")}}}}};
  EXPECT_TRUE(page.send(msg).empty());
  ASSERT_TRUE(http.waitForWaiting(1));
  // A single permit, so the batch can finish its first item but will block again in the next one
  // it fetches.
  http.permit(1);
  ASSERT_TRUE(posted.runNext());
  EXPECT_EQ(page.scripts, std::vector<std::string>{
                              R"(if (window.cb_progress) window.cb_progress(1, 3, {filename: "1.bin", success: true});)"});
  // The next item starts only after the report of the one before.
  ASSERT_TRUE(http.waitForWaiting(1));
  page.scripts.clear();
  http.permit(1);
  ASSERT_TRUE(posted.runNext());
  // The last item's progress call and the final reply come from one posted task. Progress reads 2
  // of 3, as the incomplete item is not counted.
  ASSERT_EQ(page.scripts.size(), 2u);
  EXPECT_EQ(page.scripts[0], R"(if (window.cb_progress) window.cb_progress(2, 3, {filename: "3.bin", success: true});)");
  EXPECT_EQ(page.scripts[1].rfind("window.cb([{\"success\":true,", 0), 0u) << page.scripts[1];
  EXPECT_FALSE(posted.runNext(100ms));
  EXPECT_EQ(filesBelow(dir.path()), (std::vector<std::string>{"1.bin", "3.bin"}));
}

TEST_F(JobDownloadCommandsTest, EndingTheJobsStopsTransfersWithoutRepliesOrFiles) {
  page.send({{"type", "web.files.downloadFromUrl"}, {"callbackId", "dl"}, {"url", "u"}, {"filePath", dir.file("sub/a.bin")},
             {"timeout", 0}});
  page.send({{"type", "web.files.fetchToBase64"}, {"callbackId", "fetch"}, {"url", "u"}});
  page.send({{"type", "web.files.downloadBatch"}, {"callbackId", "batch"}, {"progressCallbackId", "p"},
             {"downloads", {{{"url", "u"}, {"filePath", dir.file("b1.bin")}}, {{"url", "u"}, {"filePath", dir.file("b2.bin")}}}}});
  // Three waiting requests are the download, the fetch and the first item of the batch; the second
  // item cannot start while the first is blocked.
  ASSERT_TRUE(http.waitForWaiting(3));
  // The fetch keeps its half in memory and b2.bin has not been begun, so the two files are the
  // temporary ones for a.bin and b1.bin.
  EXPECT_EQ(filesBelow(dir.path()).size(), 2u) << "the two downloads are half written";

  const auto started = std::chrono::steady_clock::now();
  jobs.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // Exactly three requests were stopped. A fourth would mean that the batch went on to b2.bin
  // after its first item had been stopped. The counter can be read without the lock because the
  // workers have ended.
  EXPECT_EQ(http.stopped, 3);
  EXPECT_EQ(http.waitingNow(), 0);
  EXPECT_FALSE(posted.runNext(100ms)) << "nothing is sent after the end";
  EXPECT_TRUE(filesBelow(dir.path()).empty()) << "a stopped download leaves nothing behind";
}

// The same messages answered in place and through jobs give the same
// scripts in the same order.
TEST(JobDownloadCommands, SameRepliesAsInPlace) {
  HttpTestServer server;
  server.route("/a.txt", Route{200, "OK", "text/plain; charset=utf-8", "hello"});
  server.route("/gone", Route{404, "Not Found", "text/plain", "x"});
  server.route("/slow", Route{200, "OK", "text/plain", "late", 1500});
  server.route("/broken", Route{200, "OK", "text/plain", std::string(100000, 'z'), 0, 5000});
  platform::CurlHttpClient http;

  using Json = nlohmann::ordered_json;
  const auto messages = [&](const std::string& folder) {
    const auto url = [&](const char* path) { return server.url(path); };
    const auto file = [&](const char* name) { return folder + "/" + name; };
    const auto dl = [&](const char* path, const char* name, Json extra = Json::object()) {
      Json m = {{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", url(path)}, {"filePath", file(name)}};
      for (auto& [k, v] : extra.items()) m[k] = v;
      return m;
    };
    const auto fetch = [&](const char* path, Json extra = Json::object()) {
      Json m = {{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}, {"url", url(path)}};
      for (auto& [k, v] : extra.items()) m[k] = v;
      return m;
    };
    const auto batch = [&](Json downloads, Json extra = Json::object()) {
      Json m = {{"type", "web.files.downloadBatch"}, {"callbackId", "cb"}, {"progressCallbackId", "cb_progress"},
                {"downloads", std::move(downloads)}};
      for (auto& [k, v] : extra.items()) m[k] = v;
      return m;
    };
    // The order matters, as later messages build on files left by earlier ones: the second
    // download finds d/a.txt in place, and the one with overwrite replaces it.
    return std::vector<Json>{
        dl("/a.txt", "d/a.txt"),
        dl("/a.txt", "d/a.txt"), // exists now
        dl("/gone", "gone.txt"),
        dl("/slow", "slow.txt", {{"timeout", 300}}),
        dl("/broken", "broken.txt", {{"timeout", 5000}}),
        dl("/a.txt", "d/a.txt", {{"overwrite", true}}),
        fetch("/a.txt"),
        fetch("/gone"),
        fetch("/slow", {{"timeout", 300}}),
        {{"type", "web.files.fetchToBase64"}, {"callbackId", "cb"}},
        batch(Json::array({{{"url", url("/a.txt")}, {"filePath", file("b/1.txt")}},
                           {{"url", url("/a.txt")}},
                           {{"url", url("/gone")}, {"filePath", file("b/2.txt")}},
                           {{"url", url("/a.txt")}, {"filePath", file("b/3.txt")}}})),
        batch(Json::array({{{"url", url("/a.txt")}, {"filePath", file("c/1.txt")}},
                           {{"url", url("/gone")}, {"filePath", file("c/2.txt")}},
                           {{"url", url("/a.txt")}, {"filePath", file("c/3.txt")}}}),
              {{"stopOnError", true}}),
        batch(Json::array({{{"filePath", file("none.txt")}}})),
        batch(Json::array({1, 2})),
        batch(nullptr),
    };
  };

  // Every script each message caused, the folder named DIR and time-outs
  // without their exact milliseconds.
  const auto transcript = [&](BackgroundJobs* jobs, test::PostedTasks* posted, const TempDir& folder) {
    NoDialogs dialogs;
    test::PageSide page;
    page.env.jobs = jobs;
    registerDownloadCommands(page.dispatcher, page.env, http, dialogs);
    std::vector<std::string> out;
    // A time-out text contains the time that really passed, which differs between two runs, so the
    // number is replaced before comparing.
    const std::regex elapsed("after [0-9]+ milliseconds");
    for (const Json& m : messages(folder.path().string())) {
      auto scripts = page.send(m);
      // Tells the final reply from a progress call. "if (window.cb) " does not match "if
      // (window.cb_progress) ", because the closing bracket must follow cb directly.
      const auto answered = [&] {
        return std::any_of(scripts.begin(), scripts.end(), [](const std::string& s) {
          return s.rfind("window.cb(", 0) == 0 || s.rfind("if (window.cb) ", 0) == 0;
        });
      };
      // In place there is no posted queue and the loop is skipped. With jobs, tasks are run until
      // the reply has come, so the next message is sent only after the last one is finished and
      // both runs see the same files.
      while (posted && !answered()) {
        page.scripts.clear();
        // If no task arrives the loop gives up, and the absent reply then shows as a difference
        // between the two transcripts.
        if (!posted->runNext()) break;
        // The page's list is cleared before each task, so only the scripts of that task are added
        // and none is counted twice.
        scripts.insert(scripts.end(), page.scripts.begin(), page.scripts.end());
      }
      for (auto& s : scripts) {
        std::string t = std::regex_replace(s, elapsed, "after N milliseconds");
        for (auto at = t.find(folder.path().string()); at != std::string::npos; at = t.find(folder.path().string()))
          t.replace(at, folder.path().string().size(), "DIR");
        // The first 40 characters of the message label the line. They end within the callbackId
        // name, before any url or path that would differ between the runs.
        out.push_back(m.dump().substr(0, 40) + " -> " + t);
      }
    }
    return out;
  };

  // Each run has its own folder; in a shared one, the second run would find the files of the first
  // and give other replies.
  TempDir inPlaceDir, jobsDir;
  const auto inPlace = transcript(nullptr, nullptr, inPlaceDir);
  test::PostedTasks posted;
  BackgroundJobs jobs(posted.post());
  const auto viaJobs = transcript(&jobs, &posted, jobsDir);
  EXPECT_EQ(viaJobs, inPlace);
  // Six downloads, four fetches and five batches make 15 replies, and the four progress calls
  // bring the total to 19.
  EXPECT_EQ(inPlace.size(), 19u); // one reply each, three progress calls of the first batch, one of the second
  EXPECT_EQ(filesBelow(jobsDir.path()), filesBelow(inPlaceDir.path()));
  EXPECT_FALSE(posted.runNext(100ms));
}

// libcurl's transfers, run at the same time on several workers, and one
// stalled in the middle of its body that is stopped at once.
TEST(JobDownloadCommands, CurlTransfersInParallelAndStoppedMidBody) {
  HttpTestServer server;
  const std::string body(200000, 'q');
  server.route("/big", Route{200, "OK", "text/plain", body, 200});
  server.route("/stall", Route{200, "OK", "text/plain", body, 0, 0, "", 5000});
  platform::CurlHttpClient http;
  NoDialogs dialogs;
  TempDir dir;
  test::PostedTasks posted;
  test::PageSide page;
  // Held in an optional so that the jobs can be ended in the middle of the test while the server,
  // the client and the queue live on.
  std::optional<BackgroundJobs> jobs(std::in_place, posted.post());
  page.env.jobs = &*jobs;
  registerDownloadCommands(page.dispatcher, page.env, http, dialogs);

  for (int i = 0; i < 4; ++i)
    page.send({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb" + std::to_string(i)}, {"url", server.url("/big")},
               {"filePath", dir.file("p/" + std::to_string(i) + ".txt")}});
  page.scripts.clear();
  // The four downloads may finish in any order, so the loop only counts the replies, and the
  // contents are compared per file afterwards.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(posted.runNext()) << i;
  ASSERT_EQ(page.scripts.size(), 4u);
  for (const auto& s : page.scripts) EXPECT_NE(s.find("success: true"), std::string::npos) << s;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(test::readFile(dir.file("p/" + std::to_string(i) + ".txt")), body);

  page.send({{"type", "web.files.downloadFromUrl"}, {"callbackId", "cb"}, {"url", server.url("/stall")},
             {"filePath", dir.file("stalled.txt")}, {"timeout", 0}});
  // Wait for the first 5000 bytes in the temporary file.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const auto files = filesBelow(dir.path());
    // The temporary file is recognised by its leading dot. The finished files are listed as
    // p/0.txt and so on, so only the stalled download, whose target lies directly in the folder,
    // can match.
    const auto temp = std::find_if(files.begin(), files.end(), [](const std::string& f) { return f[0] == '.'; });
    if (temp != files.end() && std::filesystem::file_size(dir.path() / *temp) == 5000) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stalled body never arrived";
    std::this_thread::sleep_for(10ms);
  }
  const auto started = std::chrono::steady_clock::now();
  // The request is now in the middle of its body and no more data is arriving, so the stop has to
  // reach it without waiting for the next bytes.
  jobs.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the stop waited for the stalled connection";
  EXPECT_FALSE(posted.runNext(100ms));
  // The four finished files remain. A fifth would be either the temporary file or a stalled.txt
  // holding only part of the body.
  EXPECT_EQ(filesBelow(dir.path()).size(), 4u) << "the stopped download left a file";
}

} // namespace
} // namespace brn::bridge
