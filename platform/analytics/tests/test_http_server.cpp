/*
 * A minimal HTTP server for tests, reachable only over loopback. One thread accepts connections
 * one after another, reads a single request from each, stores it and answers with the configured
 * status and an empty JSON object. Tests read the stored requests from their own thread, so
 * requests_ is touched only under mutex_. Waits are cut into 20 ms polls so that Stop takes effect
 * quickly.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pp::analytics::test {

// Port 0 lets the system pick a free port. Requests stored in an earlier run are kept, so counts
// continue across a restart.
bool TestHttpServer::Start(int port) {
  Stop();
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  // Reads back the port actually bound, which differs from the argument when that was 0.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Must be cleared before the thread starts, or Serve would leave its loop at once after a
  // restart.
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Joins before closing, so the thread never polls a closed or reused descriptor. Does nothing when
// the server isn't running.
void TestHttpServer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
}

std::vector<Request> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t TestHttpServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void TestHttpServer::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    HandleConnection(fd);
    ::close(fd);
  }
}

void TestHttpServer::HandleConnection(int fd) {
  std::string data;
  char buf[4096];
  size_t headerEnd = std::string::npos;
  size_t contentLength = 0;
  for (int idle = 0; idle < 250 && !stop_;) {  // up to ~5 s without data
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) {
      ++idle;
      continue;
    }
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // A peer that closes early leaves no stored request.
    if (n <= 0) return;
    data.append(buf, static_cast<size_t>(n));
    // Searches all data so far, because the blank line may be split between two reads. The header
    // is parsed only once.
    if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
      const std::string head = data.substr(0, headerEnd);
      for (size_t pos = 0; (pos = head.find("\r\n", pos)) != std::string::npos;) {
        pos += 2;
        if (strncasecmp(head.c_str() + pos, "Content-Length:", 15) == 0)
          contentLength = std::strtoul(head.c_str() + pos + 15, nullptr, 10);
      }
    }
    // The 4 is the blank line's length: with headerEnd at 100 and a body of 20, 124 bytes are
    // needed.
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
      Request r;
      const std::string head = data.substr(0, headerEnd);
      // For "POST /track HTTP/1.1" the spaces are at 4 and 11, so the path is 6 characters from
      // position 5.
      const size_t sp1 = head.find(' ');
      const size_t sp2 = head.find(' ', sp1 + 1);
      r.method = head.substr(0, sp1);
      r.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      r.headers = head;
      r.body = data.substr(headerEnd + 4, contentLength);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
      }
      const int status = status_;
      const std::string reply =
          "HTTP/1.1 " + std::to_string(status) + (status < 300 ? " OK" : " Error") +
          "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      return;
    }
  }
}

}  // namespace pp::analytics::test
