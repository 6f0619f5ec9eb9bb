#include "tools/demo-host/host_steps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/demo-host/host_crypto.h"
#include "tools/demo-host/host_information.h"
#include "tools/demo-host/host_objects.h"

namespace {

bool WaitForFile(const char* path) {
  for (int i = 0; i < 6000; ++i) {
    if (FILE* file = std::fopen(path, "r")) {
      std::fclose(file);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The steps' arguments, taken in order.
class StepReader {
 public:
  StepReader(int count, char** steps) : count_(count), steps_(steps) {}
  bool done() const { return next_ >= count_; }
  const char* Take() { return next_ < count_ ? steps_[next_++] : nullptr; }

 private:
  int count_;
  char** steps_;
  int next_ = 0;
};

bool Open(HostState* state, const char* step, StepReader* reader) {
  const char* name = reader->Take();
  const char* password = reader->Take();
  if (password == nullptr) return false;
  HostToken* token = SelectToken(state, name);
  if (token == nullptr) return false;
  const uint32_t flags = step[0] == 'f' ? VX_OPEN_FORMAT : 0;
  const int answer = token->device->Open(name, password, flags);
  std::printf("%s %s: %s\n", flags != 0 ? "format and open" : "open", name, AnswerText(answer));
  return true;
}

bool Use(HostState* state, StepReader* reader) {
  const char* name = reader->Take();
  if (name == nullptr) return false;
  return SelectToken(state, name) != nullptr;
}

// A step on the token of the steps that take a peer's name.
bool WithPeer(HostState* state, StepReader* reader, bool wrap) {
  const char* name = reader->Take();
  HostToken* token = CurrentToken(state);
  if (name == nullptr || token == nullptr) return false;
  HostToken* peer = TokenObject(state, name);
  if (peer == nullptr) return false;
  if (wrap) {
    WrapForPeer(state, token, peer);
  } else {
    UnwrapFromPeer(state, token, peer);
  }
  return true;
}

bool About(HostState* state, StepReader* reader) {
  const char* name = reader->Take();
  if (name == nullptr) return false;
  HostToken* token = TokenObject(state, name);
  if (token == nullptr) return false;
  ShowInfo(token->device, name, name);
  ShowJournal(token->device, name, name);
  return true;
}

uint32_t Number(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

// write TYPE LENGTH SEED, read TYPE
bool StoredObject(HostState* state, const char* step, StepReader* reader) {
  HostToken* token = CurrentToken(state);
  const char* type = reader->Take();
  if (token == nullptr || type == nullptr) return false;
  if (step[0] == 'r') {
    ReadStoredObject(token, Number(type));
    return true;
  }
  const char* length = reader->Take();
  const char* seed = reader->Take();
  if (seed == nullptr) return false;
  WriteStoredObject(token, Number(type), Number(length), Number(seed));
  return true;
}

bool ChangePassword(HostState* state, StepReader* reader) {
  const char* password = reader->Take();
  HostToken* token = CurrentToken(state);
  if (password == nullptr || token == nullptr) return false;
  const int answer = token->device->ChangePassword(nullptr, password, 0);
  std::printf("change the password of %s: %s\n", token->name.c_str(), AnswerText(answer));
  return true;
}

// One step on the current token, false when it is not one of these.
bool OnCurrent(HostState* state, const char* step) {
  HostToken* token = CurrentToken(state);
  if (token == nullptr) return false;
  if (std::strcmp(step, "info") == 0) {
    ShowInfo(token->device, nullptr, token->name.c_str());
  } else if (std::strcmp(step, "journal") == 0) {
    ShowJournal(token->device, nullptr, token->name.c_str());
  } else if (std::strcmp(step, "keys") == 0) {
    MakeKeyPairs(token);
  } else if (std::strcmp(step, "sign") == 0) {
    SignAndVerify(token);
  } else if (std::strcmp(step, "type") == 0) {
    ShowStoredKeyType(token);
  } else if (std::strcmp(step, "erase") == 0) {
    EraseStorage(token);
  } else if (std::strcmp(step, "close") == 0) {
    std::printf("close: %s\n", AnswerText(token->device->Close(nullptr, 0)));
  } else {
    return false;
  }
  return true;
}

bool RunStep(HostState* state, const char* step, StepReader* reader) {
  if (std::strcmp(step, "open") == 0 || std::strcmp(step, "format") == 0) {
    return Open(state, step, reader);
  }
  if (std::strcmp(step, "use") == 0) return Use(state, reader);
  if (std::strcmp(step, "about") == 0) return About(state, reader);
  if (std::strcmp(step, "wrap") == 0) return WithPeer(state, reader, true);
  if (std::strcmp(step, "unwrap") == 0) return WithPeer(state, reader, false);
  if (std::strcmp(step, "password") == 0) return ChangePassword(state, reader);
  if (std::strcmp(step, "write") == 0 || std::strcmp(step, "read") == 0) {
    return StoredObject(state, step, reader);
  }
  if (std::strcmp(step, "hold") == 0) {
    const char* file = reader->Take();
    if (file == nullptr) return false;
    std::printf("holding the token\n");
    std::fflush(stdout);
    if (!WaitForFile(file)) std::printf("no %s in 60 s\n", file);
    return true;
  }
  return OnCurrent(state, step);
}

}  // namespace

bool RunSteps(HostState* state, int count, char** steps) {
  StepReader reader(count, steps);
  while (!reader.done()) {
    const char* step = reader.Take();
    if (!RunStep(state, step, &reader)) {
      std::fprintf(stderr, "vx-demo-host: cannot run the step %s\n", step);
      return false;
    }
    std::fflush(stdout);
  }
  return true;
}
