#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests. Each path
// answers in a set way: a status with a body, a slow answer, a connection
// that breaks in the middle of the body, or one that stalls there.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brn::test {

struct Route {
  int status = 200;
  std::string reason = "OK";
  std::string contentType = "application/octet-stream";
  std::string body;
  int delayMs = 0;             // before the status line
  std::size_t breakAfter = 0;  // > 0: close after this many body bytes (Content-Length stays full)
  std::string location;        // for redirects
  std::size_t stallAfter = 0;  // > 0: after this many body bytes, wait until the server ends
};

class HttpTestServer {
public:
  HttpTestServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~HttpTestServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ending_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    thread_.join();
    for (auto& t : workers_) t.join();
  }

  void route(const std::string& path, Route r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

private:
  void serve() {
    for (;;) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      workers_.emplace_back([this, fd] { answer(fd); });
    }
  }

  static void sendAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
      if (w <= 0) return;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
  }

  void answer(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      request.append(buf, static_cast<std::size_t>(n));
    }
    ++requests_;
    const auto sp1 = request.find(' ');
    const auto sp2 = request.find(' ', sp1 + 1);
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    Route r;
    {
      std::lock_guard lock(mutex_);
      auto it = routes_.find(path);
      if (it == routes_.end()) {
        r.status = 404;
        r.reason = "Not Found";
        r.body = "no such path";
        r.contentType = "text/plain";
      } else {
        r = it->second;
      }
    }
    if (r.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(fd, head.data(), head.size());
    std::size_t n = r.breakAfter > 0 ? std::min(r.breakAfter, r.body.size()) : r.body.size();
    if (r.stallAfter > 0) {
      n = std::min(r.stallAfter, n);
      sendAll(fd, r.body.data(), n);
      std::unique_lock lock(mutex_);
      ending_.wait(lock, [this] { return stopping_.load(); });
    } else {
      sendAll(fd, r.body.data(), n);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable ending_;
  std::map<std::string, Route> routes_;
  std::thread thread_;
  std::vector<std::thread> workers_;
};

} // namespace brn::test
