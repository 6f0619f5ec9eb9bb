// The key container that the device object hands out when the token's
// container area cannot be read: built through the sibling library from the
// key pairs the token holds. Each entry carries the pair's domain
// parameters and no key material, protected with the container password,
// and is referred to by the identifier of the pair's public key.
#include <cstring>

#include "containers/container_password.h"
#include "containers/parameters/csp_parameters.h"
#include "containers/sibling/dravon_interface.h"
#include "containers/sibling/dravon_loader.h"
#include "plugin/device/vtoknerit1c.h"
#include "plugin/hardware/key_kind.h"

namespace {

// The host's buffer for a key container.
constexpr uint32_t kHostContainerSize = 4096;

// Failures where no reply came from the token: nothing tells that the
// container area is unreadable rather than out of reach.
bool TokenReplied(TokenStatus failed) {
  return failed != kStatusSendFailed && failed != kStatusOutOfMemory && failed != kStatusBusy &&
         failed != kStatusInternalFailure;
}

// One key pair as the token reports it: its parameters and public key.
struct KeyPairView {
  CurveParameters curve;
  CurveBasePoint point;
  uint8_t publicKey[kHostPublicKeySize];
  KeyPairView() {
    std::memset(&curve, 0, sizeof curve);
    std::memset(&point, 0, sizeof point);
    std::memset(publicKey, 0, sizeof publicKey);
  }
};

bool Created(DravonInterface* library, DravonClass type, DravonRef* object) {
  return DravonCreateObject(library, type, object->Out()) == kDravonOk && *object;
}

// A private key that carries the domain parameters only, protected with the
// container password.
bool ProtectedParameters(DravonInterface* library, const KeyPairView& pair, const DKE& table,
                         DravonRef* protectedKey) {
  DravonRef key;
  DravonRef parameters;
  if (!Created(library, kDravonPrivKeyClass, &key) ||
      !Created(library, kDravonExplicitParametersClass, &parameters) ||
      DravonSetExplicit(parameters.get(), &pair.curve, &pair.point, table.packed) != kDravonOk) {
    return false;
  }
  const uint8_t noMaterial[1] = {0};
  if (DravonSetKeyData(key.get(), noMaterial, 0, parameters.get()) != kDravonOk) return false;
  parameters.Reset();
  return Created(library, kDravonProtectedEntryKeyClass, protectedKey) &&
         DravonSetMode(protectedKey->get(), kDravonProtectionMode) == kDravonOk &&
         DravonProtect(protectedKey->get(), key.get(), kContainerPassword) == kDravonOk;
}

// Adds the pair's entry to the list: 1, or 0 with everything made so far
// released.
int BuildKeyEntry(DravonInterface* library, DravonObject* list, const KeyPairView& pair) {
  if (library == nullptr) return 0;
  const uint32_t keyLength = (pair.curve.m + 7) / 8;
  if (keyLength > kHostPublicKeySize) return 0;
  DKE table;
  CSPParameters parameters;
  if (parameters.GetStandardDKE(0, &table) != 1) return 0;
  DravonRef protectedKey;
  if (!ProtectedParameters(library, pair, table, &protectedKey)) return 0;
  uint8_t identifier[kDravonReferenceSize] = {};
  if (DravonCalcKeyIdentifier(library, pair.publicKey, keyLength, table.packed, identifier) !=
      kDravonOk) {
    return 0;
  }
  DravonRef reference;
  if (!Created(library, kDravonKeyReferenceClass, &reference) ||
      DravonSetReferenceValue(reference.get(), identifier) != kDravonOk) {
    return 0;
  }
  return DravonListAddKey(list, protectedKey.get(), reference.get()) == kDravonOk ? 1 : 0;
}

// The encoded container of the pairs that the token holds: 0 and its bytes;
// 5 none held or a step failed; 0xFFFF no container object.
int EncodeBuiltContainer(DravonInterface* library, CSPHardwareImplementationVTokNerit1C* hardware,
                    DravonBuffer* encoded) {
  DravonRef container;
  if (!Created(library, kDravonContainerClass, &container)) return VX_RESULT_WRONG_STATE;
  KeyPairView signing;
  KeyPairView agreement;
  const bool sign =
      hardware->GetSignaturePublicKey(&signing.curve, &signing.point, signing.publicKey) == 1;
  const bool agree = hardware->GetKeyAgreementPublicKey(&agreement.curve, &agreement.point,
                                                        agreement.publicKey) == 1;
  if (!sign && !agree) return VX_RESULT_DEVICE_FAILURE;
  DravonRef list;
  if (!Created(library, kDravonKeyListClass, &list)) return VX_RESULT_DEVICE_FAILURE;
  if ((sign && BuildKeyEntry(library, list.get(), signing) == 0) ||
      (agree && BuildKeyEntry(library, list.get(), agreement) == 0)) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  if (DravonSetKeyList(container.get(), list.get()) != kDravonOk) return VX_RESULT_DEVICE_FAILURE;
  list.Reset();
  if (DravonSetProtection(container.get(), kContainerPassword) != kDravonOk ||
      DravonEncode(container.get(), encoded->Out()) != kDravonOk ||
      encoded->data() == nullptr) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  return VX_RESULT_OK;
}

}  // namespace

int VTokNerit1C::ReadUnreadableContainer(TokenStatus failed, uint8_t* buffer, uint32_t* length) {
  if (!TokenReplied(failed)) return VX_RESULT_DEVICE_FAILURE;
  return BuildKeyContainer(buffer, length);
}

CSPHardwareImplementationVTokNerit1C* VTokNerit1C::BuildHardware() {
  const bool current = buildHardware_ != nullptr &&
                       !buildHardwareCell_.owner_before(connectionCell_) &&
                       !connectionCell_.owner_before(buildHardwareCell_);
  if (!current) {
    // One made over an earlier connection stays with the retained objects.
    buildHardware_ = new CSPHardwareImplementationVTokNerit1C(connectionCell_);
    buildHardwareCell_ = connectionCell_;
  }
  return buildHardware_;
}

int VTokNerit1C::BuildKeyContainer(uint8_t* buffer, uint32_t* length) {
  try {
    DravonInterface* library = PublishedDravonInterface();
    if (library == nullptr) return VX_RESULT_DEVICE_FAILURE;
    CSPHardwareImplementationVTokNerit1C* hardware = BuildHardware();
    DravonBuffer encoded(library);
    const int result = EncodeBuiltContainer(library, hardware, &encoded);
    if (result != VX_RESULT_OK) return result;
    if (encoded.size() > kHostContainerSize) return VX_RESULT_DEVICE_FAILURE;
    if (length != nullptr) *length = encoded.size();
    if (buffer != nullptr) std::memcpy(buffer, encoded.data(), encoded.size());
    return VX_RESULT_OK;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}
