// The demo host's cryptography on its tokens, through the hardware-crypto
// and random-number objects of an opened device object: key pairs, a signed
// hash checked by the host itself, and a session key wrapped on one token
// and unwrapped on another.
#pragma once

#include "tools/demo-host/host_state.h"

// A signing and an agreement key pair on the 257-bit standard curve.
bool MakeKeyPairs(HostToken* token);
// A hash signed on the token and verified under the public key it reports.
bool SignAndVerify(HostToken* token);
// A session key of the token's random numbers, wrapped for the peer.
bool WrapForPeer(HostState* state, HostToken* token, HostToken* peer);
// The wrapped key unwrapped from the peer that wrapped it: the same key, and
// a wrap with one byte changed refused.
bool UnwrapFromPeer(HostState* state, HostToken* token, HostToken* peer);
