// What the device and carrier objects share: the connection, the open device
// name and the opened flag, and the operations that are the same for both.
// The carrier is the device with fewer steps, so this base carries the
// device's form of each shared operation and each object overrides only
// where it differs: GetApplication always, and the device its information
// operations.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/conversion/vtoknerit1c_pki.h"
#include "include/vtoknerit1c.h"
#include "plugin/device/stored_object_pages.h"
#include "plugin/hardware/connection_cell.h"
#include "transport/protocol/token_status.h"

struct TokenConnection;

class KeyMediaObject : public IVXVTNerit1C, public VTokNerit1CPKI {
 public:
  KeyMediaObject(const KeyMediaObject&) = delete;
  KeyMediaObject& operator=(const KeyMediaObject&) = delete;

  // Closes a connection the object holds, then Destroy(1).
  void Release() override;
  int EnumDevices(int index, char* name, uintptr_t reserved) override;

  // The operations on an open token come with the connection and the user
  // session; until then the object cannot be opened and the stored-object
  // operations find it not opened.
  int Open(const char* name, const char* password, uint32_t flags) override;
  int Close(const char* name, uintptr_t reserved) override;
  int ChangePassword(const char* name, const char* newPassword, uintptr_t reserved) override;
  // The stored objects (stored_objects.cpp): the key container in the
  // private area, the further object (type 17) in the public area.
  int EraseStorage(const char* name, uintptr_t reserved) override;
  int GetStoredKeyType(const char* name, uint32_t flag, uint32_t* type,
                       uintptr_t reserved) override;
  int ReadObject(const char* name, uint32_t objectType, uint8_t* buffer, uint32_t* length,
                 uintptr_t extra) override;
  int WriteObject(const char* name, uint32_t objectType, const uint8_t* data, uint32_t length,
                  uintptr_t reserved) override;

  // Not supported here: the reserved operations, and the journal and
  // device information, which only the device object reads.
  int DeviceReserved1(uintptr_t, uintptr_t, uintptr_t) override;
  int GetJournalRecord(const char* name, uint32_t index, uint32_t* value, char* operationText,
                       char* detailText, char* resultText, uintptr_t reserved) override;
  int GetInfo(const char* name, uint32_t* infoByte, uint32_t* version, uint32_t* infoWord,
              uint32_t* passwordFlag1, uint32_t* passwordFlag2, uint32_t* triesLeft,
              uint32_t* maximumTries, uintptr_t reserved) override;
  int DeviceReserved2(uintptr_t, uintptr_t, uintptr_t) override;
  int GetDeviceInfoByte(const char* name, uint32_t* value) override;
  int DeviceReserved3(uintptr_t, uintptr_t) override;
  int DeviceReserved4(uintptr_t, uintptr_t) override;

  // Runs the object's own destructor (which neither closes the connection
  // nor ends a session); bit 0 of flags then frees its memory.
  void* Destroy(uint32_t flags) final;

  TokenConnection* connection() const { return connection_; }
  bool opened() const { return opened_ != 0; }

  // Closes the connection held, if any, and holds this one (which may be
  // nullptr) with a new cell for the objects made from now on. When the
  // cell cannot be made the connection is closed, none is held, and the
  // answer is false.
  bool AttachConnection(TokenConnection* connection);

 protected:
  KeyMediaObject();
  // Reached through Destroy only. The C++ destructor's table entries follow
  // the interface's operations, so the host's table is unchanged.
  virtual ~KeyMediaObject() = default;

  // Closes the connection the object holds, if any, after marking its cell
  // dead; none is held after.
  void CloseHeldConnection();

  // Marks the object opened for the token of that device name (at most 7
  // characters); the connection is the one attached.
  void MarkOpened(const char* name);

  // After a step on that connection (the held one, or a temporary one)
  // failed: kStatusSuccess when the step is to run once more
  // (RecoverAfterError).
  virtual TokenStatus RecoverForRepeat(TokenConnection* connection, TokenStatus failed);
  // ReadObject of a key container whose first private page cannot be read
  // (failed, even after recovery): 5 here; the device builds a container
  // from the token's key pairs instead.
  virtual int ReadUnreadableContainer(TokenStatus failed, uint8_t* buffer, uint32_t* length);

  TokenConnection* connection_;
  // The held connection's cell, shared with the hardware-crypto and
  // random-number objects made while it was held; none without a connection.
  std::shared_ptr<ConnectionCell> connectionCell_;
  // Meaningful while opened: at most 7 characters and the terminating zero.
  char deviceName_[8];
  uint32_t opened_;

 private:
  // Steps on that connection repeated as RecoverForRepeat decides.
  StepRepeat RepeatOn(TokenConnection* connection);
  // The further object: over the held connection when opened, else over
  // one of this call's own (stored_objects.cpp).
  int ReadFurtherObjectOf(const char* name, uint8_t* buffer, uint32_t* length);
};
