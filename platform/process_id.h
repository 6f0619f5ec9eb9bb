// The calling process's id: no other process running on this machine has it
// (the system gives it out again after the process ends).
#pragma once

#include <cstdint>

uint32_t ThisProcessId();
