#include "transport/reporting/trace_data.h"

int TraceData(const char*, const void*, uint32_t) { return 0; }
