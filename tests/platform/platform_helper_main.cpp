// A second process for the platform tests: reads one command a line on
// standard input and answers one line on standard output.
//   mutex-open NAME          -> ok | fail
//   mutex-wait MS            -> acquired | abandoned | timedout | failed
//   mutex-release            -> ok
//   section-open SIZE NAME   -> ok | fail
//   section-write OFFSET BYTE-> ok
//   section-read OFFSET      -> the byte, in decimal
//   exit (or end of input)   -> ends the process
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/named_mutex.h"
#include "platform/shared_section.h"

namespace {

const char* WaitResultName(MutexWaitResult result) {
  switch (result) {
    case kMutexAcquired: return "acquired";
    case kMutexAbandoned: return "abandoned";
    case kMutexTimedOut: return "timedout";
    case kMutexFailed: return "failed";
  }
  return "failed";
}

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

}  // namespace

int main() {
  NamedMutex* mutex = nullptr;
  SharedSection* section = nullptr;
  uint32_t sectionSize = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string answer = "ok";
    if (command == "mutex-open") {
      mutex = OpenNamedMutex(RestOfLine(in).c_str());
      if (mutex == nullptr) answer = "fail";
    } else if (command == "mutex-wait") {
      uint32_t ms = 0;
      in >> ms;
      answer = WaitResultName(WaitNamedMutex(mutex, ms));
    } else if (command == "mutex-release") {
      ReleaseNamedMutex(mutex);
    } else if (command == "section-open") {
      in >> sectionSize;
      section = OpenSharedSection(RestOfLine(in).c_str(), sectionSize);
      if (section == nullptr) answer = "fail";
    } else if (command == "section-write" || command == "section-read") {
      uint32_t offset = 0;
      unsigned value = 0;
      in >> offset >> value;
      auto* bytes = static_cast<unsigned char*>(SharedSectionView(section));
      if (bytes == nullptr || offset >= sectionSize) {
        answer = "fail";
      } else if (command == "section-write") {
        bytes[offset] = static_cast<unsigned char>(value);
      } else {
        answer = std::to_string(bytes[offset]);
      }
    } else if (command == "exit") {
      break;
    } else {
      answer = "unknown";
    }
    std::cout << answer << std::endl;
  }
  CloseSharedSection(section);
  CloseNamedMutex(mutex);
  return 0;
}
