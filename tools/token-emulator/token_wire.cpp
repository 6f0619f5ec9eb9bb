#include "tools/token-emulator/token_wire.h"

#include "common/byte_order.h"

namespace token_emulator {

void EncodeDeviceInfo(const DeviceInfo& info, uint8_t* out) {
  StoreLe32(out + offsetof(DeviceInfo, serial), info.serial);
  out[offsetof(DeviceInfo, infoByte)] = info.infoByte;
  out[offsetof(DeviceInfo, version)] = info.version;
  out[offsetof(DeviceInfo, spareByte)] = info.spareByte;
  out[offsetof(DeviceInfo, stateByte)] = info.stateByte;
  StoreLe32(out + offsetof(DeviceInfo, flags), info.flags);
  StoreLe32(out + offsetof(DeviceInfo, infoWord), info.infoWord);
}

}  // namespace token_emulator
