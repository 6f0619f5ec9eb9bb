// The steps of the demo host's command line (see demo_host.cpp), run in
// order on the objects of the tokens they name.
#pragma once

#include "tools/demo-host/host_state.h"

// False at a step the host does not know or whose arguments are missing.
bool RunSteps(HostState* state, int count, char** steps);
