/*
 * Runs a loopback HTTP server for tests. The constructor binds a kernel-chosen port and starts an
 * accept thread, which spawns one thread per connection. Each connection thread reads the request
 * head, counts a hit for its path, then runs the scripted reply or sends a 404. Routes and hit
 * counts live in maps guarded by one mutex, shared by the test thread and the connection threads.
 * The destructor sets stopping_ and joins the acceptor before the connection threads, so no new
 * threads appear while they are joined.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace webtest {

LocalHttpServer::LocalHttpServer(std::chrono::seconds lifetime)
    : deadline_(std::chrono::steady_clock::now() + lifetime) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The accept loop sees stopping_ within one 50 ms poll. Once the acceptor, the only writer of
  // connections_, has been joined, that list can be walked without the lock.
  stopping_ = true;
  acceptor_.join();
  close(listenFd_);
  for (auto& t : connections_) t.join();
}

void LocalHttpServer::route(const std::string& path, Reply reply) {
  std::lock_guard guard(lock_);
  routes_[path] = std::move(reply);
}

void LocalHttpServer::page(const std::string& path, const std::string& html) {
  route(path, [html](const auto& send) {
    send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html);
  });
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::hits(const std::string& path) const {
  std::lock_guard guard(lock_);
  const auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

// Binds port 0 to get a free port, then closes the socket so nothing listens there. Connecting to
// it is refused until something else takes the port. The results of bind and getsockname are not
// checked.
int LocalHttpServer::unusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

void LocalHttpServer::acceptLoop() {
  // The deadline also ends the loop, so a server that is never destroyed stops accepting after its
  // lifetime.
  while (!stopping_ && std::chrono::steady_clock::now() < deadline_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms timeout lets the loop recheck stopping_ and the deadline instead of blocking in
    // accept.
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard guard(lock_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LocalHttpServer::serve(int fd) {
  // Read the request head, waiting a bounded time (browsers may open connections they never use).
  std::string head;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (head.find("\r\n\r\n") == std::string::npos && !stopping_ && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero (the peer closed) or an error ends reading, and whatever arrived is still parsed.
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // The path is the text between the first two spaces of the request line, so "GET /page HTTP/1.1"
  // gives /page, and any query string stays part of it. A head with fewer than two spaces gets no
  // reply and is only closed.
  const auto firstSpace = head.find(' ');
  const auto secondSpace = head.find(' ', firstSpace + 1);
  if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
    const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    Reply reply;
    {
      std::lock_guard guard(lock_);
      ++hits_[path];
      // The reply is copied out under the lock and run after the lock is released, so a slow reply
      // does not block other connections or hits().
      if (const auto it = routes_.find(path); it != routes_.end()) reply = it->second;
    }
    const auto send = [fd](const std::string& bytes) {
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    };
    if (reply)
      reply(send);
    else
      send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }
  close(fd);
}

}  // namespace webtest
