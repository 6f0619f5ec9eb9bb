// The stored objects of the device and carrier objects: the key container
// (types 0 to 15) from the first private page, the further object (type 17)
// from page 1 of the public area. Each operation but GetStoredKeyType holds
// the token's reader mutex from its first exchange to its last.
#include <cstring>

#include "plugin/device/device_connection.h"
#include "plugin/device/device_name.h"
#include "plugin/device/key_media_object.h"
#include "plugin/device/stored_object_pages.h"
#include "plugin/hardware/device_lock_hold.h"
#include "transport/cache/key_pairs.h"
#include "transport/link/token_reader.h"

namespace {

// The host's buffer for a key container.
constexpr uint32_t kHostContainerSize = 4096;
// Where tokens of version 8 and above may still hold a container written
// for a 1,024-byte public area.
constexpr uint32_t kLegacyContainerPage = 32;

constexpr uint32_t kFurtherStagingSize = 4096;
static_assert(kFurtherStagingSize == kStoredObjectHeaderSize + FurtherObjectMaxLength(8) + kPageSize);

int Refused(TokenStatus status) {
  return status == kStatusSuccess ? VX_RESULT_OK : VX_RESULT_DEVICE_FAILURE;
}

bool IsContainerType(uint32_t type) { return type <= kLastContainerType; }

// 26: the token holds no such key, which is what an erasure wants.
bool KeyGone(TokenStatus status) { return status == kStatusSuccess || status == kStatusKeyAbsent; }

uint32_t PublicSectors(const TokenConnection* connection) {
  return PublicAreaSectors(connection->version);
}

// A copy that the conversion handed out, given back on every path.
class ConvertedCopy {
 public:
  explicit ConvertedCopy(VTokNerit1CPKI& pki) : pki_(pki) {}
  ~ConvertedCopy() { pki_.FreeDravonBuffer(bytes_); }
  ConvertedCopy(const ConvertedCopy&) = delete;
  ConvertedCopy& operator=(const ConvertedCopy&) = delete;

  uint8_t** bytesOut() { return &bytes_; }
  uint32_t* sizeOut() { return &size_; }
  const uint8_t* bytes() const { return bytes_; }
  uint32_t size() const { return size_; }

 private:
  VTokNerit1CPKI& pki_;
  uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
};

// The further object from a connection whose reader mutex is held.
int ReadFurtherObject(TokenConnection* connection, const StepRepeat& repeat, uint8_t* buffer,
                      uint32_t* length) {
  StoredObjectHeader header;
  if (ReadStoredObjectHeader(connection, kFurtherObjectFirstPage, repeat, &header) !=
          kStatusSuccess ||
      header.type != kFurtherObjectType) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  if (length != nullptr) *length = header.length;
  if (buffer == nullptr) return VX_RESULT_OK;
  if (header.length > FurtherObjectMaxLength(connection->version)) return VX_RESULT_DEVICE_FAILURE;
  StagedObject<kFurtherStagingSize> staged;
  const TokenStatus read =
      ReadStoredObjectPages(connection, kFurtherObjectFirstPage, header.length, staged.bytes);
  if (read != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
  std::memcpy(buffer, staged.bytes + kStoredObjectHeaderSize, header.length);
  return VX_RESULT_OK;
}

// What reading a key container under the reader mutex came to: an answer,
// or a first private page that could not be read.
struct ContainerRead {
  int result;
  bool unreadable;
  TokenStatus failed;
};

ContainerRead Answer(int result) { return {result, false, kStatusSuccess}; }

// The stored container into the host's buffer: expanded when it is compact,
// refused when its full form would not fit the host's 4,096 bytes.
int HandOutContainer(VTokNerit1CPKI& pki, const uint8_t* data, uint32_t size, uint8_t* buffer,
                     uint32_t* length) {
  if (pki.IsCompactContainer(data, size) == 0) {
    std::memcpy(buffer, data, size);
    return VX_RESULT_OK;
  }
  ConvertedCopy full(pki);
  if (pki.ExpandContainer(data, size, full.bytesOut(), full.sizeOut()) == 0) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  if (full.size() > kHostContainerSize) return VX_RESULT_DEVICE_FAILURE;
  std::memcpy(buffer, full.bytes(), full.size());
  if (length != nullptr) *length = full.size();
  return VX_RESULT_OK;
}

// olderPlace: a header of another type sends the read to page 32.
ContainerRead ReadKeyContainer(TokenConnection* connection, const StepRepeat& repeat,
                               VTokNerit1CPKI& pki, uint32_t type, bool olderPlace,
                               uint8_t* buffer, uint32_t* length) {
  uint32_t firstPage = ContainerFirstPage(connection->version);
  StoredObjectHeader header;
  const TokenStatus status = ReadStoredObjectHeader(connection, firstPage, repeat, &header);
  if (status != kStatusSuccess) return {VX_RESULT_DEVICE_FAILURE, true, status};
  if (header.type != type) {
    if (!olderPlace) return Answer(VX_RESULT_DEVICE_FAILURE);
    firstPage = kLegacyContainerPage;
    if (ReadStoredObjectHeader(connection, firstPage, nullptr, &header) != kStatusSuccess ||
        header.type != type) {
      return Answer(VX_RESULT_DEVICE_FAILURE);
    }
  }
  if (buffer == nullptr) {
    // The size query: the largest container the host is to expect.
    if (length != nullptr) *length = kHostContainerSize;
    return Answer(VX_RESULT_OK);
  }
  if (length != nullptr) *length = header.length;
  if (header.length > kContainerMaxLength) return Answer(VX_RESULT_DEVICE_FAILURE);
  StagedObject<kPrivateAreaBytes> staged;
  if (ReadStoredObjectPages(connection, firstPage, header.length, staged.bytes) != kStatusSuccess) {
    return Answer(VX_RESULT_DEVICE_FAILURE);
  }
  return Answer(HandOutContainer(pki, staged.bytes + kStoredObjectHeaderSize, header.length,
                                 buffer, length));
}

// The whole public area is erased first: on a token of version 8 and above
// that takes with it a container still standing at page 32, in sector 1.
int WriteFurtherObject(TokenConnection* connection, const StepRepeat& repeat, const uint8_t* data,
                       uint32_t length) {
  if (length > FurtherObjectMaxLength(connection->version)) return VX_RESULT_DEVICE_FAILURE;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return VX_RESULT_DEVICE_FAILURE;
  if (EraseSectors(connection, 0, PublicSectors(connection), repeat) != kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  StagedObject<kFurtherStagingSize> staged;
  StageStoredObject(kFurtherObjectType, data, length, staged.bytes);
  return Refused(WriteStoredObjectPages(connection, kFurtherObjectFirstPage, length, staged.bytes));
}

int WriteKeyContainer(TokenConnection* connection, const StepRepeat& repeat, VTokNerit1CPKI& pki,
                      uint16_t type, const uint8_t* data, uint32_t length) {
  ConvertedCopy compact(pki);
  if (length > kContainerMaxLength) {
    if (pki.CompactContainer(data, length, compact.bytesOut(), compact.sizeOut()) == 0 ||
        compact.size() > kContainerMaxLength) {
      return VX_RESULT_DEVICE_FAILURE;
    }
    data = compact.bytes();
    length = compact.size();
  }
  const DeviceLockHold lock(connection);
  if (!lock.held()) return VX_RESULT_DEVICE_FAILURE;
  if (EraseSectors(connection, PublicSectors(connection), kPrivateAreaSectors, repeat) !=
      kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  StagedObject<kPrivateAreaBytes> staged;
  StageStoredObject(type, data, length, staged.bytes);
  return Refused(WriteStoredObjectPages(connection, ContainerFirstPage(connection->version), length,
                                        staged.bytes));
}

}  // namespace

StepRepeat KeyMediaObject::RepeatOn(TokenConnection* connection) {
  return [this, connection](TokenStatus failed) { return RecoverForRepeat(connection, failed); };
}

int KeyMediaObject::ReadUnreadableContainer(TokenStatus, uint8_t*, uint32_t*) {
  return VX_RESULT_DEVICE_FAILURE;
}

int KeyMediaObject::EraseStorage(const char* name, uintptr_t) {
  const int refused = CheckOpenedName(name);
  if (refused != VX_RESULT_OK) return refused;
  const StepRepeat repeat = RepeatOn(connection_);
  const DeviceLockHold lock(connection_);
  if (!lock.held()) return VX_RESULT_DEVICE_FAILURE;
  const uint32_t sectors = PublicSectors(connection_) + kPrivateAreaSectors;
  if (EraseSectors(connection_, 0, sectors, repeat) != kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  if (!KeyGone(DeleteSigningKey(connection_))) return VX_RESULT_DEVICE_FAILURE;
  if (!KeyGone(DeleteAgreementKey(connection_))) return VX_RESULT_DEVICE_FAILURE;
  return VX_RESULT_OK;
}

int KeyMediaObject::GetStoredKeyType(const char* name, uint32_t flag, uint32_t* type, uintptr_t) {
  const int refused = CheckOpenedName(name);
  if (refused != VX_RESULT_OK) return refused;
  if (flag != 0) return VX_RESULT_NOT_FOUND;
  const StepRepeat repeat = RepeatOn(connection_);
  StoredObjectHeader header;
  if (ReadStoredObjectHeader(connection_, ContainerFirstPage(connection_->version), repeat,
                             &header) != kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  if (IsErasedHeader(header)) {
    // Only a container is taken from the older place.
    if (ReadStoredObjectHeader(connection_, kLegacyContainerPage, nullptr, &header) !=
            kStatusSuccess ||
        !IsContainerType(header.type)) {
      return VX_RESULT_NOT_FOUND;
    }
  }
  if (type != nullptr) *type = header.type;
  return VX_RESULT_OK;
}

int KeyMediaObject::ReadObject(const char* name, uint32_t objectType, uint8_t* buffer,
                               uint32_t* length, uintptr_t) {
  try {
    if (objectType == kFurtherObjectType) return ReadFurtherObjectOf(name, buffer, length);
    const int refused = CheckOpenedName(name);
    if (refused != VX_RESULT_OK) return refused;
    if (!IsContainerType(objectType)) return VX_RESULT_DEVICE_FAILURE;
    const StepRepeat repeat = RepeatOn(connection_);
    ContainerRead read;
    {
      const DeviceLockHold lock(connection_);
      if (!lock.held()) return VX_RESULT_DEVICE_FAILURE;
      read = ReadKeyContainer(connection_, repeat, *this, objectType, SeeksOlderContainerPlace(),
                              buffer, length);
    }
    return read.unreadable ? ReadUnreadableContainer(read.failed, buffer, length) : read.result;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}

int KeyMediaObject::ReadFurtherObjectOf(const char* name, uint8_t* buffer, uint32_t* length) {
  if (opened()) {
    const DeviceLockHold lock(connection_);
    if (!lock.held()) return VX_RESULT_DEVICE_FAILURE;
    return ReadFurtherObject(connection_, RepeatOn(connection_), buffer, length);
  }
  // Not opened: a connection of this call's own, closed before it answers;
  // the one the object may hold (from GetApplication) is left alone.
  if (name == nullptr) return VX_RESULT_DEVICE_FAILURE;
  TokenConnection* temporary = nullptr;
  if (OpenDeviceConnection(static_cast<uint32_t>(ParseDeviceNumber(name)), &temporary) != 0) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  int result = VX_RESULT_DEVICE_FAILURE;
  if (CheckReadiness(temporary) == kStatusSuccess) {
    const DeviceLockHold lock(temporary);
    if (lock.held()) result = ReadFurtherObject(temporary, RepeatOn(temporary), buffer, length);
  }
  CloseConnection(temporary);
  return result;
}

int KeyMediaObject::WriteObject(const char* name, uint32_t objectType, const uint8_t* data,
                                uint32_t length, uintptr_t) {
  try {
    const int refused = CheckOpenedName(name);
    if (refused != VX_RESULT_OK) return refused;
    if (data == nullptr && length != 0) return VX_RESULT_DEVICE_FAILURE;
    const StepRepeat repeat = RepeatOn(connection_);
    if (objectType == kFurtherObjectType) {
      return WriteFurtherObject(connection_, repeat, data, length);
    }
    if (!IsContainerType(objectType)) return VX_RESULT_DEVICE_FAILURE;
    return WriteKeyContainer(connection_, repeat, *this, static_cast<uint16_t>(objectType), data,
                             length);
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}
