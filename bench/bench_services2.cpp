// Page services benchmark, measured in this one run:
//   - download throughput of a 200 MB file from a local HTTP server into a
//     file: our download path (libcurl client, temporary file, rename)
//     against the curl program on the same file and server (goal >= 0.9x)
//   - building the page reply of a 20 MB fetchToBase64 body: our one-buffer
//     builder against the general reply helpers
#include "BenchTiming.h"
#include "bridge/Replies.h"
#include "bridge/commands/FetchReply.h"
#include "common/Text.h"
#include "platform/CurlHttpClient.h"
#include "platform/DownloadJobs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using brn::bench::Clock;
using brn::bench::medianTime;
using brn::bench::seconds;

namespace {

// Serves one file to every GET with sendfile, one connection at a time, so
// the server costs both clients the same.
class FileServer {
public:
  // The listening socket is ready before the thread starts, so a client that connects before run()
  // reaches accept waits in the backlog and is not refused.
  explicit FileServer(std::string path) : path_(std::move(path)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroing leaves sin_port at 0, which lets the kernel pick a free port; getsockname below
    // reads back the one chosen, for url().
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~FileServer() {
    // Set ahead of the shutdown: that makes the blocked accept fail, and run() then reads stop_ to
    // tell the end of the server from an error worth retrying.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Joined before the members go away, since run() uses them and destroying a joinable
    // std::thread ends the program.
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.bin"; }

private:
  void run() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      char buf[4096];
      std::string req;
      // The request is read only up to the blank line ending its headers; its path is not looked
      // at.
      while (req.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      const int file = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      ::fstat(file, &st);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(st.st_size) + "\r\nConnection: close\r\n\r\n";
      ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      off_t off = 0;
      // One sendfile call may send less than asked; it advances off by what it sent, so the loop
      // resumes there.
      while (off < st.st_size)
        if (::sendfile(c, file, &off, static_cast<std::size_t>(st.st_size - off)) <= 0) break;
      ::close(file);
      ::shutdown(c, SHUT_WR);
      // Waits for the client to close its side: closing a socket with unread input can reset the
      // connection and cost the client the end of the body.
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
      ::close(c);
    }
  }

  std::string path_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Fills whole 8-byte words, so a tail of n % 8 bytes stays zero (n = 20 leaves 4). The same seed
// gives the same bytes in every run.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const auto v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

} // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("brn-bench-svc2-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string source = (dir / "big.bin").string();
  {
    // 8 << 20 is 8,388,608 bytes; 25 of them make 209,715,200, which the division by 1 << 20 below
    // turns into exactly 200.
    const std::string chunk = randomBytes(8 << 20, 7);
    FILE* f = std::fopen(source.c_str(), "wb");
    for (int i = 0; i < 25; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f); // 200 MB
    std::fclose(f);
  }
  const double mb = static_cast<double>(fs::file_size(source)) / (1 << 20);

  // Only a failed transfer raises this; a missed speed goal is just printed.
  int rc = 0;
  {
    FileServer server(source);
    brn::platform::CurlHttpClient http;
    const std::string ours = (dir / "ours.bin").string();
    const std::string theirs = (dir / "curl.bin").string();
    bool ok = true;
    const double tOurs = medianTime(3, [&] {
      const auto o = brn::platform::downloadToFile(http, server.url(), ours, true, 0);
      ok = ok && o.success;
    });
    const std::string cmd = "curl -s -o '" + theirs + "' '" + server.url() + "'";
    const double tCurl = medianTime(3, [&] { ok = ok && std::system(cmd.c_str()) == 0; });
    // ok is tested first because file_size throws when a file is missing, as it may be after a
    // failed transfer.
    ok = ok && fs::file_size(ours) == fs::file_size(source) && fs::file_size(theirs) == fs::file_size(source);
    // Throughput is size over time, so the times are swapped: ours 0.20 s against curl's 0.18 s
    // gives 0.90x.
    const double ratio = tCurl / tOurs;
    std::printf("download %.0f MB: ours %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s), throughput ratio %.2fx "
                "(goal >= 0.90x)%s\n",
                mb, tOurs, mb / tOurs, tCurl, mb / tCurl, ratio, ok ? "" : "  [FAILED TRANSFER]");
    if (!ok) rc = 1;
  }

  {
    const std::string body = randomBytes(20 << 20, 11);
    const std::string id = "webFilesFetchToBase64Callback_1700000000000_abc123def";
    // Adding up the reply sizes and printing the sum keeps the timed work from being optimized
    // away.
    std::size_t sink = 0;
    const double tOurs = medianTime(5, [&] { sink += brn::bridge::fetchSuccessScript(id, body).size(); });
    // Encoding is inside the timing, so both sides start from the raw body.
    const double tGeneral = medianTime(5, [&] {
      sink += brn::bridge::reply::guardedCall(id, brn::bridge::reply::base64(brn::text::base64Encode(body))).size();
    });
    std::printf("fetchToBase64 reply of 20 MB: %.1f ms (%.0f MB/s of body), general helpers %.1f ms, "
                "speed-up %.2fx  [%zu]\n",
                tOurs * 1000, 20 / tOurs, tGeneral * 1000, tGeneral / tOurs, sink);
  }

  // With an error code, a failed cleanup does not throw and rc is still returned.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
