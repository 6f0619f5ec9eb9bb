#include "tests/platform/child_process.h"

bool ChildProcessesSupported() { return false; }

ChildProcess::~ChildProcess() {}
bool ChildProcess::Start() { return false; }
std::string ChildProcess::Ask(const std::string&, uint32_t) { return ""; }
void ChildProcess::Kill() {}
