#include "tools/demo-host/host_crypto.h"

#include <cstdio>
#include <cstring>

#include "tools/demo-host/signature_check.h"
#include "tools/demo-host/standard_curve.h"

namespace {

// Bytes of a value shown in the transcript.
constexpr size_t kShownBytes = 8;
// The keying data both sides of the wrap agree on.
constexpr uint8_t kKeyingData[] = {'v', 'x', '-', 'd', 'e', 'm', 'o', '1'};

bool HasHardware(HostToken* token) {
  if (token->hardware != nullptr) return true;
  uint32_t capabilities = 0;
  void* references[2] = {};
  if (token->device->GetApplication(nullptr, &capabilities, references) != VX_RESULT_OK ||
      references[0] == nullptr) {
    std::printf("%s: no hardware-crypto object\n", token->name.c_str());
    return false;
  }
  token->hardware = static_cast<ICSPHardware*>(references[0]);
  token->random = static_cast<ICSPHardwareRNG*>(references[1]);
  return true;
}

// The token's agreement public key, as the token reports it.
bool AgreementKey(HostToken* token, uint8_t publicKey[kHostPublicKeySize]) {
  CurveParameters curve = {};
  CurveBasePoint point = {};
  return HasHardware(token) &&
         token->hardware->GetKeyAgreementPublicKey(&curve, &point, publicKey) == 1;
}

}  // namespace

bool MakeKeyPairs(HostToken* token) {
  if (!HasHardware(token)) return false;
  CurveParameters curve;
  CurveBasePoint point;
  StandardCurve257(&curve, &point);
  uint8_t signing[kHostPublicKeySize] = {}, agreement[kHostPublicKeySize] = {};
  const bool made = token->hardware->CreateSigningKeyPair(&curve, &point, signing) == 1 &&
                    token->hardware->CreateAgreementKeyPair(&curve, &point, agreement) == 1;
  if (!made) {
    std::printf("%s: key pairs: failed\n", token->name.c_str());
    return false;
  }
  std::printf("%s: key pairs made on the 257-bit curve, public keys %s and %s\n",
              token->name.c_str(), HexPrefix(signing, kShownBytes).c_str(),
              HexPrefix(agreement, kShownBytes).c_str());
  return true;
}

bool SignAndVerify(HostToken* token) {
  if (!HasHardware(token)) return false;
  uint8_t hash[kHostHashSize];
  for (uint32_t i = 0; i < kHostHashSize; ++i) hash[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
  uint8_t signature[kHostSignatureSize] = {};
  if (token->hardware->SignHash(nullptr, 0, hash, signature) != 1) {
    std::printf("%s: signing: failed\n", token->name.c_str());
    return false;
  }
  CurveParameters curve = {};
  CurveBasePoint point = {};
  uint8_t publicKey[kHostPublicKeySize] = {};
  if (token->hardware->GetSignaturePublicKey(&curve, &point, publicKey) != 1) {
    std::printf("%s: hash signed, but the public key cannot be read\n", token->name.c_str());
    return false;
  }
  if (!SignatureCheckAvailable()) {
    std::printf("%s: hash signed (no verifier in this build)\n", token->name.c_str());
    return true;
  }
  const bool verified = SignatureVerifies(curve, point, publicKey, hash, signature);
  hash[0] ^= 1;
  const bool changedRefused = !SignatureVerifies(curve, point, publicKey, hash, signature);
  std::printf("%s: hash signed, signature %s %s under the token's public key%s\n",
              token->name.c_str(), HexPrefix(signature, kShownBytes).c_str(),
              verified ? "verified" : "NOT verified",
              changedRefused ? "" : " (and a changed hash NOT refused)");
  return verified && changedRefused;
}

bool WrapForPeer(HostState* state, HostToken* token, HostToken* peer) {
  uint8_t peerKey[kHostPublicKeySize];
  if (!AgreementKey(peer, peerKey) || !HasHardware(token)) {
    std::printf("%s: wrap: no agreement key of %s\n", token->name.c_str(), peer->name.c_str());
    return false;
  }
  state->holdsWrap = false;
  if (token->random->GenerateRandom(state->sessionKey, kSessionKeySize) != 1 ||
      token->hardware->ExportWrappedKey(0, 0, peerKey, 0, kKeyingData, sizeof kKeyingData, 0, 0,
                                        state->sessionKey, state->wrapped) != 1) {
    std::printf("%s: wrap: failed\n", token->name.c_str());
    return false;
  }
  state->holdsWrap = true;
  std::printf("%s: session key %s wrapped for %s: %u bytes %s\n", token->name.c_str(),
              HexPrefix(state->sessionKey, kShownBytes).c_str(), peer->name.c_str(),
              static_cast<unsigned>(kWrappedKeySize),
              HexPrefix(state->wrapped, kShownBytes).c_str());
  return true;
}

bool UnwrapFromPeer(HostState* state, HostToken* token, HostToken* peer) {
  uint8_t peerKey[kHostPublicKeySize];
  if (!state->holdsWrap || !HasHardware(token) || !AgreementKey(peer, peerKey)) {
    std::printf("%s: unwrap: no key wrapped by %s\n", token->name.c_str(), peer->name.c_str());
    return false;
  }
  uint8_t key[kSessionKeySize] = {};
  const bool unwrapped =
      token->hardware->ImportWrappedKey(0, 0, peerKey, 0, kKeyingData, sizeof kKeyingData, 0, 0,
                                        state->wrapped, key) == 1 &&
      std::memcmp(key, state->sessionKey, kSessionKeySize) == 0;
  uint8_t changed[kWrappedKeySize];
  std::memcpy(changed, state->wrapped, kWrappedKeySize);
  changed[kWrappedKeySize / 2] ^= 1;
  const bool changedRefused =
      token->hardware->ImportWrappedKey(0, 0, peerKey, 0, kKeyingData, sizeof kKeyingData, 0, 0,
                                        changed, key) == 0;
  std::printf("%s: unwrapped from %s: %s; a wrap with one byte changed %s\n", token->name.c_str(),
              peer->name.c_str(), unwrapped ? "the same session key" : "NOT the session key",
              changedRefused ? "refused" : "NOT refused");
  return unwrapped && changedRefused;
}
