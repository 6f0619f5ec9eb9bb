// What the device and carrier objects share: the connection, the open device
// name and the opened flag, and the operations that are the same for both.
// The carrier is the device with fewer steps, so this base carries the
// device's form of each shared operation and each object overrides only
// where it differs: GetApplication always, and the device its information
// operations. The device checks a token's readiness before it opens it,
// recovers failed token steps, builds a container from the token's keys and
// looks for an older container place; the carrier overrides these hooks to
// do none of it, and GetStoredKeyType, which it answers from the token's
// reply alone.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/conversion/vtoknerit1c_pki.h"
#include "include/vtoknerit1c.h"
#include "plugin/device/device_name.h"
#include "plugin/device/stored_object_pages.h"
#include "plugin/hardware/connection_cell.h"
#include "transport/protocol/token_status.h"

struct TokenConnection;

class KeyMediaObject : public IVXVTNerit1C, public VTokNerit1CPKI {
 public:
  KeyMediaObject(const KeyMediaObject&) = delete;
  KeyMediaObject& operator=(const KeyMediaObject&) = delete;

  // Ends the user session of an opened object, closes a connection the
  // object holds, then Destroy(1).
  void Release() override;
  int EnumDevices(int index, char* name, uintptr_t reserved) override;

  // Connects to the token of that device name, formats it first when flags
  // has VX_OPEN_FORMAT, and joins or creates its user session with the
  // password (open_close.cpp). 0 opened; 5 a name or password missing or
  // too long, no such token, not ready, format or login failed; 6 the
  // password is wrong (or was rejected under this name before); 0xFFFF
  // opened already, or an exception.
  int Open(const char* name, const char* password, uint32_t flags) override;
  // Ends the user session and closes the connection; the object is closed
  // on both 0 and 5 (the session could not be ended). 7 another name.
  int Close(const char* name, uintptr_t reserved) override;
  // Changes the token's password within the open session
  // (password_change.cpp). 0; 5 a new password missing or too long, or the
  // change failed; 7 another name; 0xFFFF not opened.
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
  // Marks the held connection's cell dead (waiting for a hardware-crypto or
  // random-number operation that holds it) and lets it go; the connection
  // itself stays held. Close and Release do this before they end the user
  // session, so that no such operation runs on the connection meanwhile.
  void RetireConnectionCell();

  // Before the login, and before the further object is read over a
  // connection of its own: whether the token is ready. The device asks it
  // (QueryDeviceStatus: 0, and 99 from a version without the query, count as
  // ready); the carrier does not ask.
  virtual TokenStatus CheckReadiness(TokenConnection* connection);
  // After a failed token step on that connection (the held one, or one of a
  // call's own) that may be repeated: kStatusSuccess when the step is to run
  // once more (RecoverAfterError); the carrier recovers from nothing and
  // answers `failed`.
  virtual TokenStatus RecoverForRepeat(TokenConnection* connection, TokenStatus failed);
  // ReadObject of a key container whose first private page cannot be read
  // (failed, even after recovery): 5 here; the device builds a container
  // from the token's key pairs instead.
  virtual int ReadUnreadableContainer(TokenStatus failed, uint8_t* buffer, uint32_t* length);
  // ReadObject of a key container whose header in the private area has
  // another type: whether the container is looked for at page 32 too, where
  // tokens of version 8 and above may still hold one written for a
  // 1,024-byte public area. The device looks; the carrier answers 5.
  virtual bool SeeksOlderContainerPlace() const { return true; }

  // 0 when the object is opened and the name, if any, is the opened one;
  // 0xFFFF not opened, 7 another name.
  int CheckOpenedName(const char* name) const;

  TokenConnection* connection_;
  // The held connection's cell, shared with the hardware-crypto and
  // random-number objects made while it was held; none without a connection.
  std::shared_ptr<ConnectionCell> connectionCell_;
  // Meaningful while opened: any name the host's device-name buffer holds.
  char deviceName_[kDeviceNameBufferSize];
  uint32_t opened_;

 private:
  // Steps on that connection repeated as RecoverForRepeat decides.
  StepRepeat RepeatOn(TokenConnection* connection);
  // The further object: over the held connection when opened, else over
  // one of this call's own (stored_objects.cpp).
  int ReadFurtherObjectOf(const char* name, uint8_t* buffer, uint32_t* length);
};
