// The link between the token-emulator program and the reader driver (or a
// test that steers a token): a Unix stream socket per emulated token,
// carrying frames of a 2-byte big-endian length and a payload, both ways.
// Every request frame gets exactly one reply frame.
//
// Request payload: one message byte, then its body.
//   'A'           presence          reply: 1 byte, 1 = card present
//   'P'           power on          reply: the ATR, empty when no card
//   'O'           power off         reply: empty
//   'R'           reset             reply: the ATR, empty when no card
//   'T' APDU      transmit          reply: 1 byte (1 = response follows,
//                                   0 = no reply), then the response APDU
//   'X'           remove the card   reply: empty
//   'I'           insert the card   reply: empty
//   'L'           lose the session  reply: empty
//   'C' code      count exchanges   reply: 4-byte big-endian count of the
//                                   exchanges of that command code
//   'F' kind any code skip count value
//                 inject a fault    reply: 1 byte, 1 = accepted
//   'K' time      set the clock     reply: empty (time: 4-byte big-endian)
// Linux only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

namespace token_emulator {

inline constexpr uint8_t kLinkPresence = 'A';
inline constexpr uint8_t kLinkPowerOn = 'P';
inline constexpr uint8_t kLinkPowerOff = 'O';
inline constexpr uint8_t kLinkReset = 'R';
inline constexpr uint8_t kLinkTransmit = 'T';
inline constexpr uint8_t kLinkRemove = 'X';
inline constexpr uint8_t kLinkInsert = 'I';
inline constexpr uint8_t kLinkLoseSession = 'L';
inline constexpr uint8_t kLinkCount = 'C';
inline constexpr uint8_t kLinkFault = 'F';
inline constexpr uint8_t kLinkSetClock = 'K';

inline constexpr size_t kLinkMaxPayload = 1024;
// A peer that stops half-way through a frame is given up after this long.
inline constexpr int kLinkTimeoutMs = 5000;

// Writes one frame; false on any failure.
bool WriteFrame(int fd, const std::vector<uint8_t>& payload);
// Reads one frame, waiting at most kLinkTimeoutMs for each part; false on
// end of stream, a timeout, an oversized frame or any failure.
bool ReadFrame(int fd, std::vector<uint8_t>& payload);

// The client side: connects lazily, and again after a failure (the emulator
// may have been restarted). Not thread-safe: one user at a time.
class LinkClient {
 public:
  explicit LinkClient(std::string socketPath) : path_(std::move(socketPath)) {}
  ~LinkClient();
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  // One request and its reply; false when the emulator cannot be reached.
  bool Call(uint8_t message, const std::vector<uint8_t>& body, std::vector<uint8_t>& reply);
  void Close();
  const std::string& path() const { return path_; }

 private:
  bool Connect();
  std::string path_;
  int fd_ = -1;
};

}  // namespace token_emulator
