#include "tools/token-emulator/link_server.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tools/token-emulator/reader_link.h"

namespace token_emulator {
namespace {

constexpr int kPollIntervalMs = 200;

std::vector<uint8_t> Uint32Be(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

bool ParseFault(const std::vector<uint8_t>& request, Fault& fault) {
  if (request.size() != 7 || request[1] > static_cast<uint8_t>(FaultKind::kRemoveCard)) return false;
  fault.kind = static_cast<FaultKind>(request[1]);
  fault.command = request[2] ? kAnyCommand : request[3];
  fault.skip = request[4];
  fault.count = request[5];
  fault.value = request[6];
  return true;
}

int Listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = "socket path too long: " + path;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "socket: " + std::string(std::strerror(errno));
    return -1;
  }
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

struct Client {
  int fd;
  size_t token;
};

}  // namespace

std::vector<uint8_t> AnswerLinkRequest(EmulatedToken& token, const std::vector<uint8_t>& request) {
  if (request.empty()) return {};
  const bool bare = request.size() == 1;
  switch (request[0]) {
    case kLinkPresence:
      return bare ? std::vector<uint8_t>{static_cast<uint8_t>(token.Present())} : std::vector<uint8_t>{};
    case kLinkPowerOn:
      return bare ? token.PowerOn() : std::vector<uint8_t>{};
    case kLinkPowerOff:
      if (bare) token.PowerOff();
      return {};
    case kLinkReset:
      return bare ? token.Reset() : std::vector<uint8_t>{};
    case kLinkTransmit: {
      std::vector<uint8_t> response;
      bool replied = token.Transmit(request.data() + 1, request.size() - 1, response);
      std::vector<uint8_t> reply{static_cast<uint8_t>(replied)};
      reply.insert(reply.end(), response.begin(), response.end());
      return reply;
    }
    case kLinkRemove:
      if (bare) token.Remove();
      return {};
    case kLinkInsert:
      if (bare) token.Insert();
      return {};
    case kLinkLoseSession:
      if (bare) token.LoseSession();
      return {};
    case kLinkCount:
      return request.size() == 2 ? Uint32Be(static_cast<uint32_t>(token.CountCommand(request[1])))
                                 : std::vector<uint8_t>{};
    case kLinkSetClock:
      if (request.size() == 5) {
        token.SetClock(static_cast<uint32_t>(request[1]) << 24 | request[2] << 16 | request[3] << 8 | request[4]);
      }
      return {};
    case kLinkFault: {
      Fault fault;
      if (!ParseFault(request, fault)) return {0};
      token.InjectFault(fault);
      return {1};
    }
    default:
      return {};
  }
}

bool ServeTokens(std::vector<ServedToken>& tokens, const volatile std::sig_atomic_t& stop,
                 void (*ready)(), std::string& error) {
  std::vector<int> listeners;
  for (const ServedToken& served : tokens) {
    int fd = Listen(served.socketPath, error);
    if (fd < 0) {
      for (size_t i = 0; i < listeners.size(); ++i) {
        close(listeners[i]);
        unlink(tokens[i].socketPath.c_str());
      }
      return false;
    }
    listeners.push_back(fd);
  }
  if (ready != nullptr) ready();

  std::vector<Client> clients;
  while (!stop) {
    std::vector<pollfd> fds;
    for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), kPollIntervalMs) <= 0) continue;

    for (size_t i = 0; i < listeners.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      int fd = accept4(listeners[i], nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back({fd, i});
    }
    std::vector<Client> kept;
    for (size_t i = 0; i < fds.size() - listeners.size(); ++i) {
      const Client c = clients[i];
      short events = fds[listeners.size() + i].revents;
      bool alive = true;
      if (events & (POLLIN | POLLHUP | POLLERR)) {
        std::vector<uint8_t> request;
        alive = ReadFrame(c.fd, request) &&
                WriteFrame(c.fd, AnswerLinkRequest(*tokens[c.token].token, request));
      }
      if (alive) {
        kept.push_back(c);
      } else {
        close(c.fd);
      }
    }
    // Clients accepted in this round sit past the polled ones.
    kept.insert(kept.end(), clients.begin() + static_cast<long>(fds.size() - listeners.size()), clients.end());
    clients.swap(kept);
  }

  for (const Client& c : clients) close(c.fd);
  for (size_t i = 0; i < listeners.size(); ++i) {
    close(listeners[i]);
    unlink(tokens[i].socketPath.c_str());
  }
  return true;
}

}  // namespace token_emulator
