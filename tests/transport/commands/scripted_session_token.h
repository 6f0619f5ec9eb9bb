// A scripted token behind the in-process PC/SC service that speaks the
// session protocol: it deciphers and checks each request under the session
// key, hands it to the test's handler, and protects the handler's reply at
// the level the handler asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "transport/link/token_connection.h"

namespace crypto_test {

struct Request {
  uint8_t command;
  uint8_t level;
  uint8_t parameter;
  bool macOk;                 // the request's protection checked out
  std::vector<uint8_t> data;  // the whole data field, deciphered
};

struct Reply {
  uint8_t status = 0;
  uint8_t level = 2;
  std::vector<uint8_t> data;  // from data byte 0 on, the rest zero
  bool badMac = false;        // one MAC byte flipped after protection
};

using Handler = std::function<Reply(const Request& request, size_t index)>;

constexpr uint32_t kGost = 0;
constexpr uint32_t kDstu = 0x08000000;

class SessionToken {
 public:
  // A reader of a name that no other test process uses, and a connection on
  // it with the suite, version and session given.
  SessionToken(uint32_t flags, uint8_t version, bool sessionOpen = true);
  ~SessionToken();

  TokenConnection* connection() { return connection_; }
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  const std::vector<Request>& requests() const { return requests_; }
  size_t payload() const;
  fake_pcsc::FakePcsc& pcsc() { return pcsc_; }
  const std::string& mutexName() const { return mutexName_; }

 private:
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& apdu);

  fake_pcsc::FakePcsc pcsc_;
  fake_pcsc::ScriptedCard card_;
  Handler handler_;
  std::vector<Request> requests_;
  std::string mutexName_;
  TokenConnection* connection_ = nullptr;
};

std::vector<uint8_t> Pattern(size_t length, uint8_t seed);

}  // namespace crypto_test
