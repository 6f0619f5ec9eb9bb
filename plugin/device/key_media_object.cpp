#include "plugin/device/key_media_object.h"

#include <cstring>
#include <new>

#include "plugin/device/enum_devices.h"
#include "transport/link/token_reader.h"
#include "transport/session/user_session.h"

KeyMediaObject::KeyMediaObject() : connection_(nullptr), deviceName_{}, opened_(0) {}

void* KeyMediaObject::Destroy(uint32_t flags) {
  void* memory = dynamic_cast<void*>(this);
  this->~KeyMediaObject();
  if ((flags & 1) != 0) ::operator delete(memory);
  return memory;
}

void KeyMediaObject::RetireConnectionCell() {
  if (connectionCell_ != nullptr) connectionCell_->MarkDead();
  connectionCell_.reset();
}

void KeyMediaObject::CloseHeldConnection() {
  RetireConnectionCell();
  if (connection_ == nullptr) return;
  CloseConnection(connection_);
  connection_ = nullptr;
}

bool KeyMediaObject::AttachConnection(TokenConnection* connection) {
  CloseHeldConnection();
  if (connection == nullptr) return true;
  try {
    connectionCell_ = ConnectionCell::Make(connection);
  } catch (...) {
    CloseConnection(connection);
    return false;
  }
  connection_ = connection;
  return true;
}

void KeyMediaObject::Release() {
  // An opened object's share of the user session goes first: otherwise the
  // count stays up and the token stays logged in for every process.
  RetireConnectionCell();
  if (opened()) CloseUserSession(connection_);
  CloseHeldConnection();
  Destroy(1);
}

int KeyMediaObject::CheckOpenedName(const char* name) const {
  if (!opened()) return VX_RESULT_WRONG_STATE;
  if (name != nullptr && std::strcmp(name, deviceName_) != 0) return VX_RESULT_OTHER_DEVICE;
  return VX_RESULT_OK;
}

int KeyMediaObject::EnumDevices(int index, char* name, uintptr_t) {
  return EnumerateDevices(opened(), deviceName_, index, name);
}

int KeyMediaObject::GetJournalRecord(const char*, uint32_t, uint32_t*, char*, char*, char*,
                                     uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

int KeyMediaObject::GetInfo(const char*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*,
                            uint32_t*, uint32_t*, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

int KeyMediaObject::GetDeviceInfoByte(const char*, uint32_t*) { return VX_RESULT_NOT_SUPPORTED; }

int KeyMediaObject::DeviceReserved1(uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}
int KeyMediaObject::DeviceReserved2(uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}
int KeyMediaObject::DeviceReserved3(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int KeyMediaObject::DeviceReserved4(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
