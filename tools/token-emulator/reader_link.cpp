#include "tools/token-emulator/reader_link.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace token_emulator {
namespace {

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = poll(&p, 1, kLinkTimeoutMs);
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

bool ReadExactly(int fd, uint8_t* data, size_t length) {
  while (length > 0) {
    if (!WaitFor(fd, POLLIN)) return false;
    ssize_t n = recv(fd, data, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteExactly(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    if (!WaitFor(fd, POLLOUT)) return false;
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFrame(int fd, const std::vector<uint8_t>& payload) {
  if (payload.size() > kLinkMaxPayload) return false;
  std::vector<uint8_t> frame(2 + payload.size());
  frame[0] = static_cast<uint8_t>(payload.size() >> 8);
  frame[1] = static_cast<uint8_t>(payload.size());
  if (!payload.empty()) std::memcpy(frame.data() + 2, payload.data(), payload.size());
  return WriteExactly(fd, frame.data(), frame.size());
}

bool ReadFrame(int fd, std::vector<uint8_t>& payload) {
  uint8_t header[2];
  if (!ReadExactly(fd, header, 2)) return false;
  size_t length = static_cast<size_t>(header[0] << 8 | header[1]);
  if (length > kLinkMaxPayload) return false;
  payload.resize(length);
  return ReadExactly(fd, payload.data(), length);
}

LinkClient::~LinkClient() { Close(); }

void LinkClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool LinkClient::Connect() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool LinkClient::Call(uint8_t message, const std::vector<uint8_t>& body, std::vector<uint8_t>& reply) {
  std::vector<uint8_t> request;
  request.reserve(1 + body.size());
  request.push_back(message);
  request.insert(request.end(), body.begin(), body.end());
  // A kept connection may have broken since the last call (the emulator was
  // restarted): then one fresh connection is tried. A fresh one that fails
  // is not tried again.
  for (;;) {
    bool fresh = fd_ < 0;
    if (fresh && !Connect()) return false;
    if (WriteFrame(fd_, request) && ReadFrame(fd_, reply)) return true;
    Close();
    if (fresh) return false;
  }
}

}  // namespace token_emulator
