// Every sender of the transport fed replies of the fuzzer's choosing through
// the in-process PC/SC, in both suites, inside and outside a session. The
// input's first two bytes choose the sender and the connection's state; the
// rest is a sequence of replies, each a length byte and that many bytes.
// Whatever comes back must be refused or taken without a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "transport/commands/token_agreement.h"
#include "transport/commands/token_key_material.h"
#include "transport/commands/token_random.h"
#include "transport/commands/token_sign.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_values.h"
#include "transport/link/busy_pause.h"
#include "transport/link/token_connection.h"
#include "transport/link/token_reader.h"
#include "transport/login/token_login.h"
#include "transport/protocol/device_info.h"
#include "transport/protocol/journal_record.h"
#include "transport/queries/device_queries.h"

namespace {

// Replies in order; once they run out, no reply at all.
struct ReplyQueue {
  const uint8_t* data;
  size_t size;

  std::vector<uint8_t> Next() {
    if (size == 0) return {};
    size_t length = data[0];
    ++data;
    --size;
    if (length > size) length = size;
    std::vector<uint8_t> reply(data, data + length);
    data += length;
    size -= length;
    return reply;
  }
};

void RunSender(uint8_t which, TokenConnection* connection) {
  uint8_t buffer[256] = {};
  uint32_t word = 0;
  DeviceInfoRecord info;
  JournalRecord record;
  switch (which % 20) {
    case 0: ReadDeviceInfo(connection, &info); break;
    case 1: ReadJournalRecord(connection, 3, &record); break;
    case 2: QueryDeviceStatus(connection, 1); break;
    case 3: LoginToken(connection, "password"); break;
    case 4: LogoutToken(connection); break;
    case 5: FormatTokenGost(connection, "password"); break;
    case 6: FormatTokenKupyna(connection, "password"); break;
    case 7: ReadRandom(connection, buffer, 200); break;
    case 8: SignOnToken(connection, buffer, buffer + 32, 0); break;
    case 9: SendAgreementMessage(connection, buffer, buffer + 72, 40, 0); break;
    case 10: WriteTokenDke(connection, 1, buffer); break;
    case 11: ReadSealed64(connection, buffer); break;
    case 12: SetKeyBlock32(connection, buffer); break;
    case 13: SetInitialVector(connection, buffer); break;
    case 14: ReadTransformResult64(connection, &word); break;
    case 15: ReadTransformResult256(connection, buffer); break;
    case 16: TokenTransform64(connection, buffer, 4, 0); break;
    case 17: TokenTransform256(connection, buffer, 1, 0x80); break;
    case 18: GenerateTokenValue(connection, buffer); break;
    case 19: ReadTokenValue(connection, buffer, 0); break;
  }
}

void NoPause(uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t which = data[0];
  const uint8_t state = data[1];
  ReplyQueue replies{data + 2, size - 2};

  SetBusyPauseForTesting(NoPause);
  fake_pcsc::ScriptedCard card([&replies](const std::vector<uint8_t>&) { return replies.Next(); });
  fake_pcsc::FakePcsc pcsc;
  pcsc.AddReader("ZVT V.Tok Nerit-1C fuzz", &card);
  TokenConnection* connection = OpenReaderContext(0);
  if (connection == nullptr) return 0;
  connection->flags = (state & 1) ? 0x08000000u : 0u;
  connection->version = static_cast<uint8_t>(1 + ((state >> 2) & 15));
  if (state & 2) {
    connection->sessionOpen = 1;
    std::memset(connection->sessionKey, 0x3C, sizeof(connection->sessionKey));
  }
  RunSender(which, connection);
  CloseConnection(connection);
  SetBusyPauseForTesting(nullptr);
  return 0;
}
