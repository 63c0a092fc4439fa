// A tiny HTTP/1.1 server on 127.0.0.1 for the uploader tests: one connection at a time, one
// request per connection, answers every request with a chosen status.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pp::analytics::test {

struct Request {
  std::string method;
  std::string path;
  std::string headers;  // raw header block
  std::string body;
};

class TestHttpServer {
 public:
  TestHttpServer() = default;
  ~TestHttpServer() { Stop(); }
  /// Listens on 127.0.0.1:`port` (0: any free port). False when the port cannot be bound.
  bool Start(int port = 0);
  void Stop();
  int port() const { return port_; }
  void SetStatus(int status) { status_ = status; }
  std::vector<Request> Requests() const;
  size_t RequestCount() const;

 private:
  void Serve();
  void HandleConnection(int fd);
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> status_{200};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace pp::analytics::test
