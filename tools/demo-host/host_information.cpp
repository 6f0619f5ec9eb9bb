#include "tools/demo-host/host_information.h"

#include <cstdio>
#include <string>

#include "platform/cp1251.h"
#include "tools/demo-host/host_state.h"

namespace {

// Journal indices run below this.
constexpr uint32_t kJournalIndexLimit = 255;
// Room for the longest of the plug-in's texts.
constexpr size_t kTextBufferSize = 256;

IVXDeviceInfoApplication* InformationView(IVXVTNerit1C* device) {
  uint32_t capabilities = 0;
  void* references[2] = {};
  if (device->GetApplication("DeviceInfoExtension", &capabilities, references) != VX_RESULT_OK) {
    return nullptr;
  }
  return static_cast<IVXDeviceInfoApplication*>(references[0]);
}

}  // namespace

void ShowInfo(IVXVTNerit1C* device, const char* name, const char* label) {
  uint32_t version = 0;
  const int answer =
      device->GetInfo(name, nullptr, &version, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  if (answer != VX_RESULT_OK) {
    std::printf("%s: device information: %s (%d)\n", label, AnswerText(answer), answer);
    return;
  }
  uint32_t left = 0, most = 0;
  IVXDeviceInfoApplication* view = InformationView(device);
  const int tries = view != nullptr ? view->GetPasswordTries(name, &left, &most) : -1;
  if (tries != VX_RESULT_OK) {
    std::printf("%s: version %u, password tries: %s\n", label, static_cast<unsigned>(version),
                AnswerText(tries));
    return;
  }
  std::printf("%s: version %u, password tries left %u of %u\n", label,
              static_cast<unsigned>(version), static_cast<unsigned>(left),
              static_cast<unsigned>(most));
}

void ShowJournal(IVXVTNerit1C* device, const char* name, const char* label) {
  uint32_t index = 0;
  for (; index < kJournalIndexLimit; ++index) {
    uint32_t value = 0;
    char operation[kTextBufferSize] = {}, detail[kTextBufferSize] = {},
         result[kTextBufferSize] = {};
    const int answer = device->GetJournalRecord(name, index, &value, operation, detail, result, 0);
    if (answer == VX_RESULT_NOT_FOUND) break;
    if (answer != VX_RESULT_OK) {
      std::printf("%s: journal record %u: %s (%d)\n", label, static_cast<unsigned>(index),
                  AnswerText(answer), answer);
      return;
    }
    std::string line = Cp1251ToUtf8(operation);
    if (detail[0] != 0) line += ", " + Cp1251ToUtf8(detail);
    if (result[0] != 0) line += ": " + Cp1251ToUtf8(result);
    std::printf("%s: journal %u: %s\n", label, static_cast<unsigned>(index), line.c_str());
  }
  if (index == 0) std::printf("%s: journal: no records\n", label);
}
