// Runs one call into foreign code and survives a processor fault inside it.
#pragma once

typedef void (*GuardedCall)(void* context);

enum GuardedCallResult {
  kGuardedCallReturned,
  // The call raised a processor fault (bad memory access, illegal instruction,
  // arithmetic fault) and was abandoned at that point; whatever it had done up
  // to then stays done, and nothing it would have cleaned up is cleaned up.
  kGuardedCallFaulted,
};

// Calls call(context) on the calling thread. Guards may nest and may run on
// several threads at once. Faults outside a guarded call are not affected.
GuardedCallResult RunGuardedCall(GuardedCall call, void* context);
