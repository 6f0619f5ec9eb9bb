// The stored objects on emulated tokens: what a write erases and writes,
// from the token's log; what reads hand back and what they cost; the erased
// token, the older container place, the erasure with its recovery, and the
// further object read over a connection of the call's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/common/token_wire_codes.h"
#include "tests/plugin/device/stored_objects_fixture.h"
#include "transport/cache/memory_cache.h"
#include "transport/connection/open_connection.h"

namespace stored_objects_test {
namespace {

namespace te = token_emulator;

constexpr uint32_t kFurther = 17;

te::CryptoConfig WithKeys() {
  te::CryptoConfig crypto;
  crypto.signingKey = Bytes(31, 0x29);
  crypto.agreementKey = Bytes(31, 0x47);
  return crypto;
}

struct WriteCase {
  const char* what;
  uint8_t version;
  uint32_t type;
  uint32_t length;
  int result;
  std::vector<uint32_t> erased;   // sector indexes as sent
  std::vector<uint32_t> written;  // page indexes as sent
};

TEST_F(StoredObjectsTest, WritesEraseTheirAreaAndWriteTheirPagesUpToTheLongestObject) {
  const WriteCase cases[] = {
      {"further object, longest on version 8 up", 13, kFurther, 4060, 0, Indexes(0, 4), Indexes(1, 127)},
      {"further object, one byte too long", 13, kFurther, 4061, 5, {}, {}},
      {"further object, longest below version 8", 7, kFurther, 988, 0, {0}, Indexes(1, 31)},
      {"further object, one byte too long below 8", 7, kFurther, 989, 5, {}, {}},
      {"further object, empty, DSTU token", 14, kFurther, 0, 0, Indexes(0, 4), {1}},
      {"container, longest", 13, 5, 3068, 0, Indexes(4, 3), Indexes(128, 96)},
      {"container, longest below version 8", 7, 0, 3068, 0, Indexes(1, 3), Indexes(32, 96)},
      {"container, type 15, 100 bytes", 13, 15, 100, 0, Indexes(4, 3), Indexes(128, 4)},
      {"container, too long without a compaction", 13, 5, 3069, 5, {}, {}},
      {"type 16", 13, 16, 10, 5, {}, {}},
      {"type 18", 13, 18, 10, 5, {}, {}},
      {"type 0xFFFFFFFF", 13, 0xFFFFFFFF, 10, 5, {}, {}},
      {"further object on version 1: indexes shifted", 1, kFurther, 100, 0, {2}, Indexes(65, 4)},
      {"container on version 1: indexes shifted", 1, 3, 100, 0, Indexes(3, 3), Indexes(96, 4)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const WriteCase& c = cases[i];
    SCOPED_TRACE(c.what);
    AddToken(c.version);
    Media media = Open(i);
    ASSERT_NE(media, nullptr);
    const std::vector<uint8_t> data = Bytes(c.length, static_cast<uint8_t>(i));
    EXPECT_EQ(media->WriteObject(nullptr, c.type, data.data(), c.length, 0), c.result);
    EXPECT_EQ(Sent(i, wire::kEraseSector), c.erased);
    EXPECT_EQ(Sent(i, wire::kWritePage), c.written);
  }
}

// What a write leaves on the token, read back afresh from it: header, data,
// and a zero tail of the last page.
TEST_F(StoredObjectsTest, WrittenObjectsReadBackFromTheToken) {
  for (uint8_t version : {13, 7, 1}) {
    SCOPED_TRACE(version);
    const size_t i = tokens_.size();
    AddToken(version);
    Media media = Open(i);
    ASSERT_NE(media, nullptr);
    const std::vector<uint8_t> container = Bytes(3068, 0x31);
    const std::vector<uint8_t> further = Bytes(version < 8 ? 988 : 4060, 0x52);
    ASSERT_EQ(media->WriteObject(nullptr, 9, container.data(), 3068, 0), 0);
    ASSERT_EQ(media->WriteObject(nullptr, kFurther, further.data(), 
                                 static_cast<uint32_t>(further.size()), 0), 0);
    ASSERT_EQ(InvalidateArea(media->connection(), kPublicArea), kStatusSuccess);
    ASSERT_EQ(InvalidateArea(media->connection(), kPrivateArea), kStatusSuccess);

    std::vector<uint8_t> read(4096, 0xEE);
    uint32_t length = 0;
    ASSERT_EQ(media->ReadObject(nullptr, 9, read.data(), &length, 0), 0);
    EXPECT_EQ(length, 3068u);
    EXPECT_TRUE(std::equal(container.begin(), container.end(), read.begin()));
    EXPECT_EQ(read[3068], 0xEE);
    std::fill(read.begin(), read.end(), 0xEE);
    ASSERT_EQ(media->ReadObject("anything", kFurther, read.data(), &length, 0), 0);
    EXPECT_EQ(length, further.size());
    EXPECT_TRUE(std::equal(further.begin(), further.end(), read.begin()));
    EXPECT_EQ(read[further.size()], 0xEE);
    uint32_t type = 0;
    EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), 0);
    EXPECT_EQ(type, 9u);
  }
}

TEST_F(StoredObjectsTest, ShortObjectsEndInAZeroTail) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(media->WriteObject(nullptr, 2, data, sizeof data, 0), 0);
  uint8_t page[32];
  ASSERT_EQ(ReadCachedPage(media->connection(), 128, page), kStatusSuccess);
  const uint8_t expected[32] = {2, 0, 5, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(page, expected, sizeof page), 0);
}

// The figures of the cached store: the first read of the private area reads
// its 96 pages; a write to a loaded area costs its three erasures and one
// write per page; a second connection reads from the shared cache.
TEST_F(StoredObjectsTest, ExchangeCountsOfTheContainer) {
  AddToken(13);
  Media writer = Open(0);
  Media reader = Open(0);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  uint32_t type = 0;
  EXPECT_EQ(reader->GetStoredKeyType(nullptr, 1, &type, 0), 1);
  EXPECT_TRUE(token(0).Log().empty());
  EXPECT_EQ(reader->GetStoredKeyType(nullptr, 0, &type, 0), 1);
  EXPECT_EQ(Sent(0, wire::kReadPage), Indexes(128, 96));
  EXPECT_EQ(token(0).Log().size(), 96u);

  for (uint32_t length : {0u, 1u, 28u, 29u, 1000u, 3068u}) {
    SCOPED_TRACE(length);
    token(0).ClearLog();
    const std::vector<uint8_t> data = Bytes(length, 0x11);
    ASSERT_EQ(writer->WriteObject(nullptr, 4, data.data(), length, 0), 0);
    EXPECT_EQ(Sent(0, wire::kEraseSector).size(), 3u);
    EXPECT_EQ(Sent(0, wire::kWritePage).size(), (length + 4 + 31) / 32);
    EXPECT_EQ(token(0).Log().size(), 3 + (length + 4 + 31) / 32);

    token(0).ClearLog();
    std::vector<uint8_t> read(4096);
    uint32_t readLength = 0;
    ASSERT_EQ(reader->ReadObject(nullptr, 4, read.data(), &readLength, 0), 0);
    EXPECT_EQ(readLength, length);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin()));
    EXPECT_TRUE(token(0).Log().empty());
  }
}

TEST_F(StoredObjectsTest, AnErasedToken) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  uint32_t type = 0x5A5A;
  EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), 1);
  EXPECT_EQ(type, 0x5A5Au);
  uint8_t buffer[4096];
  uint32_t length = 0x5A5A;
  for (uint32_t requested : {0u, 5u, 15u}) {
    EXPECT_EQ(media->ReadObject(nullptr, requested, buffer, &length, 0), 5);
    EXPECT_EQ(media->ReadObject(nullptr, requested, nullptr, &length, 0), 5);
  }
  EXPECT_EQ(media->ReadObject(nullptr, kFurther, buffer, &length, 0), 5);
  EXPECT_EQ(length, 0x5A5Au);
  EXPECT_EQ(media->ReadObject(nullptr, 16, buffer, &length, 0), 5);
  EXPECT_TRUE(Sent(0, wire::kWritePage).empty());
}

TEST_F(StoredObjectsTest, ContainerReadsOfAnotherTypeAndTheSizeQuery) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  const std::vector<uint8_t> data = Bytes(200, 0x21);
  ASSERT_EQ(media->WriteObject(nullptr, 5, data.data(), 200, 0), 0);
  uint8_t buffer[4096];
  uint32_t length = 0;
  EXPECT_EQ(media->ReadObject(nullptr, 3, buffer, &length, 0), 5);
  EXPECT_EQ(media->ReadObject(nullptr, 5, nullptr, &length, 0), 0);
  EXPECT_EQ(length, 4096u);
  EXPECT_EQ(media->ReadObject(nullptr, 5, nullptr, nullptr, 0), 0);
  EXPECT_EQ(media->ReadObject(nullptr, 5, buffer, nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(buffer, data.data(), 200), 0);
}

// A further object long enough to reach page 32 puts a header there: where
// containers written for a 1,024-byte public area stand. It counts only
// while the private area holds none and only with a container's type.
TEST_F(StoredObjectsTest, TheOlderContainerPlaceAtPage32) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  // Page 32 begins at byte 1,024 of the public area; the further object's
  // data at byte 36.
  constexpr size_t kAtPage32 = 1024 - 36;
  struct Case {
    uint16_t type;
    uint16_t length;
    int storedType;  // -1: none
    int read;
  } cases[] = {
      {7, 300, 7, 0}, {0, 0, 0, 0}, {15, 3068, 15, 0}, {16, 10, -1, 5},
      {kFurther, 10, -1, 5}, {0x20, 10, -1, 5}, {7, 3069, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> further = Bytes(4060, 0x63);
    further[kAtPage32] = static_cast<uint8_t>(c.type);
    further[kAtPage32 + 1] = static_cast<uint8_t>(c.type >> 8);
    further[kAtPage32 + 2] = static_cast<uint8_t>(c.length);
    further[kAtPage32 + 3] = static_cast<uint8_t>(c.length >> 8);
    ASSERT_EQ(media->WriteObject(nullptr, kFurther, further.data(), 4060, 0), 0);
    uint32_t type = 0x5A5A;
    EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), c.storedType < 0 ? 1 : 0);
    if (c.storedType >= 0) {
      EXPECT_EQ(type, static_cast<uint32_t>(c.storedType));
    }
    if (c.type > 15) continue;
    std::vector<uint8_t> read(4096, 0xEE);
    uint32_t length = 0;
    EXPECT_EQ(media->ReadObject(nullptr, c.type, read.data(), &length, 0), c.read);
    EXPECT_EQ(length, c.length);
    if (c.read == 0) {
      EXPECT_TRUE(std::equal(read.begin(), read.begin() + c.length,
                             further.begin() + kAtPage32 + 4));
    }
  }
  // A container in the private area wins, also of another type.
  const uint8_t own[3] = {9, 9, 9};
  ASSERT_EQ(media->WriteObject(nullptr, 2, own, sizeof own, 0), 0);
  uint32_t type = 0;
  EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), 0);
  EXPECT_EQ(type, 2u);
}

TEST_F(StoredObjectsTest, EraseStorageWithAndWithoutKeyPairs) {
  struct Case {
    uint8_t version;
    bool keys;
    std::vector<uint32_t> erased;
  } cases[] = {{13, true, Indexes(0, 7)}, {13, false, Indexes(0, 7)}, {7, true, Indexes(0, 4)},
               {1, false, Indexes(2, 4)}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    AddToken(c.version, c.keys ? WithKeys() : te::CryptoConfig{});
    Media media = Open(i);
    ASSERT_NE(media, nullptr);
    const std::vector<uint8_t> data = Bytes(100, 0x44);
    ASSERT_EQ(media->WriteObject(nullptr, 6, data.data(), 100, 0), 0);
    ASSERT_EQ(media->WriteObject(nullptr, kFurther, data.data(), 100, 0), 0);
    token(i).ClearLog();
    EXPECT_EQ(media->EraseStorage(nullptr, 0), 0);
    EXPECT_EQ(Sent(i, wire::kEraseSector), c.erased);
    EXPECT_EQ(Sent(i, wire::kEraseSigningKey).size(), 1u);
    EXPECT_EQ(Sent(i, wire::kEraseAgreementKey).size(), 1u);
    uint32_t type = 0;
    EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), 1);
    uint8_t buffer[4096];
    uint32_t length = 0;
    EXPECT_EQ(media->ReadObject(nullptr, kFurther, buffer, &length, 0), 5);
    // The keys are gone: a second erasure finds none (26) and answers 0.
    EXPECT_EQ(media->EraseStorage(nullptr, 0), 0);
  }
}

// A sector whose erasure fails is recovered (a reply that fails its check
// logs in again) and erased once more; a second failure, or one that
// recovery cannot help, ends the erasure.
TEST_F(StoredObjectsTest, EraseStorageRecoversAFailedSectorOnce) {
  struct Case {
    const char* what;
    te::Fault fault;
    int result;
    std::vector<uint32_t> erased;
    size_t keyErasures;
  } cases[] = {
      {"one failure, recovered", {te::FaultKind::kWrongMac, wire::kEraseSector, 2, 1, 0}, 0,
       {0, 1, 2, 2, 3, 4, 5, 6}, 1},
      {"two failures", {te::FaultKind::kWrongMac, wire::kEraseSector, 2, 2, 0}, 5, {0, 1, 2, 2}, 0},
      {"a lost reply, reconnected", {te::FaultKind::kDropReply, wire::kEraseSector, 5, 1, 0}, 0,
       {0, 1, 2, 3, 4, 5, 5, 6}, 1},
      {"erase failed: nothing to recover",
       {te::FaultKind::kForceStatus, wire::kEraseSector, 1, 1, 31}, 5, {0, 1}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    AddToken(13, WithKeys());
    Media media = Open(i);
    ASSERT_NE(media, nullptr);
    token(i).InjectFault(c.fault);
    EXPECT_EQ(media->EraseStorage(nullptr, 0), c.result);
    EXPECT_EQ(Sent(i, wire::kEraseSector), c.erased);
    EXPECT_EQ(Sent(i, wire::kEraseSigningKey).size(), c.keyErasures);
    EXPECT_EQ(Sent(i, wire::kEraseAgreementKey).size(), c.keyErasures);
  }
}

TEST_F(StoredObjectsTest, AWriteWhoseErasureFailsTwiceWritesNothing) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  const std::vector<uint8_t> data = Bytes(100, 0x44);
  token(0).InjectFault({te::FaultKind::kWrongMac, wire::kEraseSector, 1, 2, 0});
  EXPECT_EQ(media->WriteObject(nullptr, kFurther, data.data(), 100, 0), 5);
  EXPECT_EQ(Sent(0, wire::kEraseSector), (std::vector<uint32_t>{0, 1, 1}));
  EXPECT_TRUE(Sent(0, wire::kWritePage).empty());
  // A failed page write is not repeated: the pages before it stay.
  token(0).ClearLog();
  token(0).InjectFault({te::FaultKind::kForceStatus, wire::kWritePage, 2, 1, 32});
  EXPECT_EQ(media->WriteObject(nullptr, 3, data.data(), 100, 0), 5);
  EXPECT_EQ(Sent(0, wire::kWritePage), (std::vector<uint32_t>{128, 129, 130}));
  uint32_t type = 0;
  EXPECT_EQ(media->GetStoredKeyType(nullptr, 0, &type, 0), 0);
  EXPECT_EQ(type, 3u);
}

TEST_F(StoredObjectsTest, RefusalsBeforeAnyExchange) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  Media unopened(new OpenedMedia);
  uint32_t value = 0;
  uint8_t buffer[4096] = {};
  const std::string other = "999999";
  EXPECT_EQ(media->EraseStorage(other.c_str(), 0), 7);
  EXPECT_EQ(media->GetStoredKeyType(other.c_str(), 0, &value, 0), 7);
  EXPECT_EQ(media->ReadObject(other.c_str(), 5, buffer, &value, 0), 7);
  EXPECT_EQ(media->WriteObject(other.c_str(), 5, buffer, 10, 0), 7);
  EXPECT_EQ(media->WriteObject(other.c_str(), kFurther, buffer, 10, 0), 7);
  EXPECT_EQ(media->WriteObject(nullptr, 5, nullptr, 10, 0), 5);
  EXPECT_EQ(media->WriteObject(nullptr, kFurther, nullptr, 1, 0), 5);
  EXPECT_EQ(unopened->EraseStorage(nullptr, 0), 0xFFFF);
  EXPECT_EQ(unopened->GetStoredKeyType(nullptr, 0, &value, 0), 0xFFFF);
  EXPECT_EQ(unopened->ReadObject(Name(0).c_str(), 5, buffer, &value, 0), 0xFFFF);
  EXPECT_EQ(unopened->WriteObject(nullptr, kFurther, buffer, 10, 0), 0xFFFF);
  EXPECT_TRUE(token(0).Log().empty());
  // The opened name itself, and an empty write.
  EXPECT_EQ(media->WriteObject(Name(0).c_str(), 5, nullptr, 0, 0), 0);
  EXPECT_EQ(media->GetStoredKeyType(Name(0).c_str(), 0, &value, 0), 0);
  EXPECT_EQ(value, 5u);
}

TEST_F(StoredObjectsTest, AnUnreadablePrivateAreaAnswers5OnTheSharedBase) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  // Every read of the first private page fails, the repeat too.
  token(0).InjectFault({te::FaultKind::kForceStatus, wire::kReadPage, 0, 2, 28});
  uint8_t buffer[4096];
  uint32_t length = 0;
  EXPECT_EQ(media->ReadObject(nullptr, 5, buffer, &length, 0), 5);
  EXPECT_EQ(Sent(0, wire::kReadPage), (std::vector<uint32_t>{128}));
}

// The further object without an Open: over a connection of the call's own,
// closed on every way out; a connection the object holds stays as it is.
TEST_F(StoredObjectsTest, TheFurtherObjectOverATemporaryConnection) {
  AddToken(13);
  {
    Media media = Open(0);
    ASSERT_NE(media, nullptr);
    const std::vector<uint8_t> data = Bytes(700, 0x71);
    ASSERT_EQ(media->WriteObject(nullptr, kFurther, data.data(), 700, 0), 0);
  }
  const size_t cards = pcsc_.OpenCards();
  const size_t contexts = pcsc_.OpenContexts();
  Media media(new OpenedMedia);
  uint8_t buffer[4096];
  uint32_t length = 0;
  EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, buffer, &length, 0), 0);
  EXPECT_EQ(length, 700u);
  const std::vector<uint8_t> data = Bytes(700, 0x71);
  EXPECT_EQ(std::memcmp(buffer, data.data(), 700), 0);
  EXPECT_EQ(media->connection(), nullptr);
  EXPECT_EQ(pcsc_.OpenCards(), cards);
  EXPECT_EQ(pcsc_.OpenContexts(), contexts);

  length = 0;
  EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, nullptr, &length, 0), 0);
  EXPECT_EQ(length, 700u);
  EXPECT_EQ(media->ReadObject(nullptr, kFurther, buffer, &length, 0), 5);
  EXPECT_EQ(media->ReadObject("123", kFurther, buffer, &length, 0), 5);
  token(0).InjectFault({te::FaultKind::kForceStatus, 0x05, 0, 1, 1});
  EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, buffer, &length, 0), 5);
  // No further object on the token.
  {
    Media erasing = Open(0);
    ASSERT_NE(erasing, nullptr);
    ASSERT_EQ(erasing->EraseStorage(nullptr, 0), 0);
  }
  EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, buffer, &length, 0), 5);
  EXPECT_EQ(pcsc_.OpenCards(), cards);
  EXPECT_EQ(pcsc_.OpenContexts(), contexts);

  // A connection held from GetApplication is neither used nor closed.
  {
    Media writing = Open(0);
    ASSERT_NE(writing, nullptr);
    ASSERT_EQ(writing->WriteObject(nullptr, kFurther, data.data(), 700, 0), 0);
  }
  TokenConnection* held = nullptr;
  ASSERT_EQ(OpenConnectionById(token(0).Serial(), &held), kStatusSuccess);
  ASSERT_TRUE(media->AttachConnection(held));
  token(0).ClearLog();
  EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, buffer, &length, 0), 0);
  EXPECT_EQ(std::memcmp(buffer, data.data(), 700), 0);
  EXPECT_EQ(media->connection(), held);
  EXPECT_EQ(pcsc_.OpenCards(), cards + 1);
}

}  // namespace
}  // namespace stored_objects_test
