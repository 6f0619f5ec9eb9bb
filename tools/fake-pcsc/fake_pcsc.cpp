#include "tools/fake-pcsc/fake_pcsc.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "tools/token-emulator/emulated_token.h"

namespace fake_pcsc {

std::vector<uint8_t> ScriptedCard::Transmit(const uint8_t* apdu, size_t length) {
  return responder_(std::vector<uint8_t>(apdu, apdu + length));
}

bool EmulatedCard::Present() const { return token_.Present(); }

void EmulatedCard::PowerUp() {
  if (!token_.Powered()) token_.PowerOn();
}

std::vector<uint8_t> EmulatedCard::Transmit(const uint8_t* apdu, size_t length) {
  return token_.Transmit(apdu, length);
}

namespace {

constexpr size_t kCallKinds = 7;
constexpr uint32_t kFirstContext = 0xC0DE0001;
constexpr uint32_t kFirstCard = 0xCA7D0001;

struct Reader {
  std::string name;
  FakeCard* card;
};

struct Failure {
  Call call;
  PcscResult code;
  unsigned skip;
  unsigned count;
};

struct OpenCard {
  uint32_t context;
  size_t reader;
};

}  // namespace

struct FakePcsc::State {
  mutable std::mutex lock;
  std::vector<Reader> readers;
  std::optional<std::string> rawList;
  std::vector<Failure> failures;
  std::array<size_t, kCallKinds> calls{};
  std::vector<ConnectRecord> connects;
  std::vector<TransmitRecord> transmits;
  std::vector<uint32_t> disconnected;
  std::vector<uint32_t> released;
  std::set<uint32_t> contexts;
  std::vector<std::pair<uint32_t, OpenCard>> cards;
  uint32_t nextContext = kFirstContext;
  uint32_t nextCard = kFirstCard;

  // Counts the call and answers the injected failure it meets, or success.
  PcscResult Enter(Call call) {
    ++calls[static_cast<size_t>(call)];
    for (Failure& f : failures) {
      if (f.call != call || f.count == 0) continue;
      if (f.skip > 0) {
        --f.skip;
        continue;
      }
      --f.count;
      return f.code;
    }
    return kPcscSuccess;
  }

  OpenCard* FindCard(uint32_t card) {
    for (auto& [handle, open] : cards) {
      if (handle == card) return &open;
    }
    return nullptr;
  }

  std::string List() const {
    if (rawList) return *rawList;
    std::string list;
    for (const Reader& r : readers) list += r.name + '\0';
    return list + '\0';
  }

  uint32_t Connect(uint32_t context, const std::string& reader) {
    if (contexts.count(context) == 0) return 0;
    for (size_t i = 0; i < readers.size(); ++i) {
      if (readers[i].name != reader) continue;
      FakeCard* card = readers[i].card;
      if (card == nullptr || !card->Present()) return 0;
      card->PowerUp();
      const uint32_t handle = nextCard++;
      cards.push_back({handle, {context, i}});
      return handle;
    }
    return 0;
  }
};

namespace {

constexpr PcscResult kNoSuchAttribute = 0x80100022;  // SCARD_E_UNSUPPORTED_FEATURE

std::atomic<FakePcsc::State*> g_active{nullptr};

FakePcsc::State& Active() { return *g_active.load(std::memory_order_acquire); }

PcscResult Establish(uint32_t scope, uint32_t* context) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  if (PcscResult rv = s.Enter(Call::kEstablish)) return rv;
  if (scope != kPcscScopeUser) return kPcscInvalidParameter;
  *context = s.nextContext++;
  s.contexts.insert(*context);
  return kPcscSuccess;
}

PcscResult List(uint32_t context, const char* groups, char* names, uint32_t* length) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  if (PcscResult rv = s.Enter(Call::kList)) return rv;
  if (s.contexts.count(context) == 0) return kPcscInvalidHandle;
  if (groups == nullptr || std::strcmp(groups, kPcscAllReaders) != 0) return kPcscInvalidParameter;
  const std::string list = s.List();
  if (!s.rawList && s.readers.empty()) return kPcscNoReaders;
  if (list.size() > *length) return kPcscInsufficientBuffer;
  std::memcpy(names, list.data(), list.size());
  *length = static_cast<uint32_t>(list.size());
  return kPcscSuccess;
}

PcscResult Connect(uint32_t context, const char* reader, uint32_t shareMode, uint32_t protocols,
                   uint32_t* card, uint32_t* activeProtocol) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  ConnectRecord record{context, reader, shareMode, protocols, 0};
  PcscResult rv = s.Enter(Call::kConnect);
  if (rv == kPcscSuccess) {
    if (s.contexts.count(context) == 0) {
      rv = kPcscInvalidHandle;
    } else if ((protocols & kPcscProtocolT1) == 0) {
      rv = 0x8010000F;  // SCARD_E_PROTO_MISMATCH: the cards speak T=1 only
    } else if ((record.card = s.Connect(context, reader)) == 0) {
      bool known = false;
      for (const Reader& r : s.readers) known = known || r.name == reader;
      rv = known ? kPcscNoSmartcard : kPcscUnknownReader;
    }
  }
  s.connects.push_back(record);
  if (rv != kPcscSuccess) return rv;
  *card = record.card;
  *activeProtocol = kPcscProtocolT1;
  return kPcscSuccess;
}

PcscResult Transmit(uint32_t card, const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                    uint32_t* receiveLength) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  s.transmits.push_back({card, std::vector<uint8_t>(send, send + sendLength), *receiveLength});
  if (PcscResult rv = s.Enter(Call::kTransmit)) return rv;
  OpenCard* open = s.FindCard(card);
  if (open == nullptr) return kPcscInvalidHandle;
  FakeCard* inserted = s.readers[open->reader].card;
  if (inserted == nullptr || !inserted->Present()) return kPcscRemovedCard;
  // The request is copied out before the answer lands: both may share one buffer.
  const std::vector<uint8_t> response = inserted->Transmit(s.transmits.back().apdu.data(), sendLength);
  if (response.empty()) return kPcscNotTransacted;
  if (response.size() > *receiveLength) return kPcscInsufficientBuffer;
  std::memcpy(receive, response.data(), response.size());
  *receiveLength = static_cast<uint32_t>(response.size());
  return kPcscSuccess;
}

PcscResult GetAttrib(uint32_t card, uint32_t attribute, uint8_t* value, uint32_t* length) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  if (PcscResult rv = s.Enter(Call::kGetAttrib)) return rv;
  OpenCard* open = s.FindCard(card);
  if (open == nullptr) return kPcscInvalidHandle;
  if (attribute != kPcscAttrDeviceSystemName) return kNoSuchAttribute;
  const std::string& name = s.readers[open->reader].name;
  if (name.size() + 1 > *length) return kPcscInsufficientBuffer;
  std::memcpy(value, name.c_str(), name.size() + 1);
  *length = static_cast<uint32_t>(name.size() + 1);
  return kPcscSuccess;
}

PcscResult Disconnect(uint32_t card, uint32_t disposition) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  s.disconnected.push_back(card);
  if (PcscResult rv = s.Enter(Call::kDisconnect)) return rv;
  if (disposition != kPcscLeaveCard) return kPcscInvalidParameter;
  for (auto it = s.cards.begin(); it != s.cards.end(); ++it) {
    if (it->first == card) {
      s.cards.erase(it);
      return kPcscSuccess;
    }
  }
  return kPcscInvalidHandle;
}

PcscResult Release(uint32_t context) {
  FakePcsc::State& s = Active();
  std::lock_guard<std::mutex> hold(s.lock);
  s.released.push_back(context);
  if (PcscResult rv = s.Enter(Call::kRelease)) return rv;
  return s.contexts.erase(context) == 1 ? kPcscSuccess : kPcscInvalidHandle;
}

constexpr PcscApi kFakeApi = {Establish, List, Connect, Transmit, GetAttrib, Disconnect, Release};

}  // namespace

FakePcsc::FakePcsc() : state_(std::make_unique<State>()) {
  State* expected = nullptr;
  if (!g_active.compare_exchange_strong(expected, state_.get())) std::abort();
  BindPcsc(&kFakeApi);
}

FakePcsc::~FakePcsc() {
  BindPcsc(nullptr);
  g_active.store(nullptr, std::memory_order_release);
}

void FakePcsc::AddReader(const std::string& name, FakeCard* card) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->readers.push_back({name, card});
}

void FakePcsc::SetCard(const std::string& name, FakeCard* card) {
  std::lock_guard<std::mutex> hold(state_->lock);
  for (Reader& r : state_->readers) {
    if (r.name == name) r.card = card;
  }
}

void FakePcsc::SetRawReaderList(const std::string& list) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->rawList = list;
}

void FakePcsc::InjectFailure(Call call, PcscResult code, unsigned skip, unsigned count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->failures.push_back({call, code, skip, count});
}

uint32_t FakePcsc::HostEstablishContext() {
  std::lock_guard<std::mutex> hold(state_->lock);
  const uint32_t context = state_->nextContext++;
  state_->contexts.insert(context);
  return context;
}

uint32_t FakePcsc::HostConnect(uint32_t context, const std::string& reader) {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->Connect(context, reader);
}

size_t FakePcsc::CallCount(Call call) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->calls[static_cast<size_t>(call)];
}

std::vector<ConnectRecord> FakePcsc::Connects() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->connects;
}

std::vector<TransmitRecord> FakePcsc::Transmits() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->transmits;
}

std::vector<uint32_t> FakePcsc::Disconnected() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->disconnected;
}

std::vector<uint32_t> FakePcsc::ReleasedContexts() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->released;
}

size_t FakePcsc::OpenCards() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->cards.size();
}

size_t FakePcsc::OpenContexts() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->contexts.size();
}

bool FakePcsc::IsCardOpen(uint32_t card) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->FindCard(card) != nullptr;
}

bool FakePcsc::IsContextOpen(uint32_t context) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->contexts.count(context) == 1;
}

}  // namespace fake_pcsc
