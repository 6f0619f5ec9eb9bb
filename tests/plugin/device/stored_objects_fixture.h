// The fixture of the stored-object tests: emulated tokens in readers of the
// in-process PC/SC service, shared objects of the test's own, and objects of
// the shared base opened over a connection in the token's user session (as
// Open leaves them), with the token's log read as pages and sectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/device/key_media_object.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/token_connection.h"

namespace stored_objects_test {

constexpr char kPassword[] = "12345678";

// The shared base as both objects have it, in the device's form.
class OpenedMedia final : public KeyMediaObject {
 public:
  int GetApplication(const char*, uint32_t*, void**) override { return 0; }

 private:
  ~OpenedMedia() override = default;
};

struct MediaEnd {
  void operator()(KeyMediaObject* media) const { media->Release(); }
};
using Media = std::unique_ptr<KeyMediaObject, MediaEnd>;

std::vector<uint8_t> Bytes(size_t length, uint8_t seed);

class StoredObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A token of that version (the suite real tokens pair with it) in a reader
  // of its own; each has a serial number of its own.
  token_emulator::EmulatedToken& AddToken(uint8_t version,
                                          const token_emulator::CryptoConfig& crypto = {});
  // An object opened (Open) on token i, the shared base in the device's
  // form or the carrier; the token's log is cleared after.
  Media Open(size_t i, bool carrier = false);
  std::string Name(size_t i) const;
  std::string ReaderName(size_t i) const;

  // The parameter bytes (the index as sent) of the exchanges with that
  // command, in order.
  std::vector<uint32_t> Sent(size_t i, uint8_t command) const;

  token_emulator::EmulatedToken& token(size_t i) { return *tokens_[i]; }

  std::string suffix_;
  fake_pcsc::FakePcsc pcsc_;
  std::vector<std::unique_ptr<token_emulator::EmulatedToken>> tokens_;
  std::vector<std::unique_ptr<fake_pcsc::EmulatedCard>> cards_;
};

// first, first + 1, ..., first + count - 1
std::vector<uint32_t> Indexes(uint32_t first, uint32_t count);

}  // namespace stored_objects_test
