// What a soak peer counts over its mixed commands, and the one line in which
// it reports the counts to the test (the same layout both ways).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace session_test {

struct SoakTally {
  uint32_t commands = 0;       // mixed commands run to the end, recovered or not
  uint32_t busyInjected = 0;   // busy replies this peer had a token give (to anyone)
  uint32_t dropsInjected = 0;  // replies this peer had a token drop (to anyone)
  uint32_t busyFailures = 0;   // calls (steps or recoveries) that answered kStatusBusy
  uint32_t sendFailures = 0;   // calls that answered kStatusSendFailed
  uint32_t otherFailures = 0;  // calls that answered any other failure
  uint32_t busyPauses = 0;     // busy replies the transport waited out by itself
  uint32_t recoveries = 0;     // RecoverAfterError calls that answered kStatusSuccess
  uint32_t unrecovered = 0;    // commands still failing after every repeat
  uint32_t mismatches = 0;     // a stored value or a page that read back otherwise
  uint32_t lastOther = 0;      // the code of the last "other" failure, 0 for none

  SoakTally& operator+=(const SoakTally& other) {
    commands += other.commands;
    busyInjected += other.busyInjected;
    dropsInjected += other.dropsInjected;
    busyFailures += other.busyFailures;
    sendFailures += other.sendFailures;
    otherFailures += other.otherFailures;
    busyPauses += other.busyPauses;
    recoveries += other.recoveries;
    unrecovered += other.unrecovered;
    mismatches += other.mismatches;
    if (other.lastOther != 0) lastOther = other.lastOther;
    return *this;
  }
};

inline constexpr char kSoakTallyFormat[] =
    "commands %u busy-injected %u drops-injected %u busy-failures %u send-failures %u "
    "other-failures %u busy-pauses %u recoveries %u unrecovered %u mismatches %u last-other %u";

inline std::string FormatSoakTally(const SoakTally& t) {
  char line[512];
  std::snprintf(line, sizeof line, kSoakTallyFormat, t.commands, t.busyInjected, t.dropsInjected,
                t.busyFailures, t.sendFailures, t.otherFailures, t.busyPauses, t.recoveries,
                t.unrecovered, t.mismatches, t.lastOther);
  return line;
}

// False when the line is not a tally (a peer's error or "timeout").
inline bool ParseSoakTally(const std::string& line, SoakTally* t) {
  return std::sscanf(line.c_str(), kSoakTallyFormat, &t->commands, &t->busyInjected,
                     &t->dropsInjected, &t->busyFailures, &t->sendFailures, &t->otherFailures,
                     &t->busyPauses, &t->recoveries, &t->unrecovered, &t->mismatches,
                     &t->lastOther) == 11;
}

}  // namespace session_test
