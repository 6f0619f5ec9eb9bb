// An in-process PC/SC service for tests: a list of named readers, each with
// a card or none, bound behind the plug-in's PC/SC table while the FakePcsc
// object lives. Calls can be made to fail, and every call is recorded, so a
// test can check what was opened, sent and closed.
//
// One FakePcsc at a time. Its members are safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pcsc.h"

namespace token_emulator {
class EmulatedToken;
}

namespace fake_pcsc {

// What sits in a reader.
class FakeCard {
 public:
  virtual ~FakeCard() = default;
  // A card is in the reader (connecting to an empty reader fails).
  virtual bool Present() const { return true; }
  // Called on each connect, as the reader powers the card when it is not.
  virtual void PowerUp() {}
  // One command APDU in, the response APDU out; empty: no response at all.
  virtual std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) = 0;
};

// A card that answers through a function (for exact-byte tests).
class ScriptedCard : public FakeCard {
 public:
  using Responder = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& apdu)>;
  explicit ScriptedCard(Responder responder) : responder_(std::move(responder)) {}
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) override;

 private:
  Responder responder_;
};

// An emulated token in a reader; the token is the caller's and must outlive it.
class EmulatedCard : public FakeCard {
 public:
  explicit EmulatedCard(token_emulator::EmulatedToken& token) : token_(token) {}
  bool Present() const override;
  void PowerUp() override;
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) override;

 private:
  token_emulator::EmulatedToken& token_;
};

enum class Call : uint8_t {
  kEstablish,
  kList,
  kConnect,
  kTransmit,
  kGetAttrib,
  kDisconnect,
  kRelease,
};

struct ConnectRecord {
  uint32_t context;
  std::string reader;
  uint32_t shareMode;
  uint32_t protocols;
  uint32_t card;  // 0 when the connect failed
};

struct TransmitRecord {
  uint32_t card;
  std::vector<uint8_t> apdu;
  uint32_t receiveSize;  // the receive buffer's size as the caller gave it
};

class FakePcsc {
 public:
  // Binds itself behind the plug-in's PC/SC table; the destructor binds the
  // system's table again.
  FakePcsc();
  ~FakePcsc();
  FakePcsc(const FakePcsc&) = delete;
  FakePcsc& operator=(const FakePcsc&) = delete;

  // Readers are listed in the order they are added. The card is the
  // caller's and must outlive this object; nullptr is an empty reader.
  void AddReader(const std::string& name, FakeCard* card = nullptr);
  void SetCard(const std::string& name, FakeCard* card);

  // The reader list exactly as the service reports it (a multi-string with
  // its terminators, possibly malformed), in place of the readers' names.
  void SetRawReaderList(const std::string& list);

  // The next calls of that function fail with code: the first `skip` pass,
  // the next `count` fail.
  void InjectFailure(Call call, PcscResult code, unsigned skip = 0, unsigned count = 1);

  // Handles as the host would make them itself, outside the plug-in; these
  // calls are not recorded.
  uint32_t HostEstablishContext();
  uint32_t HostConnect(uint32_t context, const std::string& reader);

  size_t CallCount(Call call) const;
  std::vector<ConnectRecord> Connects() const;
  std::vector<TransmitRecord> Transmits() const;
  std::vector<uint32_t> Disconnected() const;
  std::vector<uint32_t> ReleasedContexts() const;
  // Handles made (by anyone) and not yet disconnected or released.
  size_t OpenCards() const;
  size_t OpenContexts() const;
  bool IsCardOpen(uint32_t card) const;
  bool IsContextOpen(uint32_t context) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace fake_pcsc
