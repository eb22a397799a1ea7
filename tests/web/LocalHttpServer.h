#pragma once
// A small HTTP server on 127.0.0.1 for the web view's tests. Each path has a scripted reply,
// sent over a connection of its own; the server stops when destroyed or, at the latest, after
// its lifetime, so a test that hangs never leaves it running.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

class LocalHttpServer {
 public:
  /// What the server does with one request: writes to the connection through `send`.
  using Reply = std::function<void(const std::function<void(const std::string&)>& send)>;

  /// Listens on a free port of 127.0.0.1; unknown paths get a 404.
  explicit LocalHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(60));
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  /// Scripts the reply for a path ("/page").
  void route(const std::string& path, Reply reply);
  /// Scripts a complete HTML page for a path.
  void page(const std::string& path, const std::string& html);
  /// The address of a path on this server.
  std::string url(const std::string& path) const;
  /// How many requests for a path have arrived.
  int hits(const std::string& path) const;

  /// A port of 127.0.0.1 that nothing listens on (just freed; refused when connected to).
  static int unusedPort();

 private:
  void acceptLoop();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::map<std::string, Reply> routes_;
  std::map<std::string, int> hits_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace webtest
