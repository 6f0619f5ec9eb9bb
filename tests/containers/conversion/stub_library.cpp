/*
 * Loads a shared library, finds its two start-up exports and five test exports by name, runs the
 * start-up pair and publishes the interface they yield. The destructor withdraws that interface
 * before the module goes. The other methods go straight through the pointers the constructor
 * found, so apart from ready(), library() and Withdraw() they need a construction after which
 * ready() answers true.
 */
#include "tests/containers/conversion/stub_library.h"

#include "containers/sibling/dravon_loader.h"
#include "platform/dynamic_library.h"

namespace {

#if defined(VX_DRAVON_STUB_PATH)
const char* const kStubPath = VX_DRAVON_STUB_PATH;
#else
const char* const kStubPath = kDravonFileName;
#endif

template <typename Function>
Function Find(DynamicLibrary* module, const char* name) {
  return reinterpret_cast<Function>(FindDynamicSymbol(module, name));
}

}  // namespace

StubLibrary::StubLibrary() : module_(LoadDynamicLibrary(kStubPath)) {
  if (module_ == nullptr) return;
  auto initialize = Find<DravonInitializeFunction>(module_, kDravonInitializeName);
  auto getInterface = Find<DravonGetInterfaceFunction>(module_, kDravonGetInterfaceName);
  status_ = Find<DravonStubStatusFunction>(module_, kDravonStubStatusName);
  reset_ = Find<DravonStubResetFunction>(module_, kDravonStubResetName);
  log_ = Find<DravonStubCallLogFunction>(module_, kDravonStubCallLogName);
  misbehave_ = Find<DravonStubMisbehaveFunction>(module_, kDravonStubMisbehaveName);
  describe_ = Find<DravonStubDescribeFunction>(module_, kDravonStubDescribeName);
  // The order of these tests counts: both start-up functions are called only once every pointer is
  // known to be non-null, and getInterface only after initialize has answered 0. Any failure
  // clears library_, the one field ready() looks at.
  if (initialize == nullptr || getInterface == nullptr || status_ == nullptr || reset_ == nullptr ||
      log_ == nullptr || misbehave_ == nullptr || describe_ == nullptr || initialize() != 0 ||
      getInterface(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  Publish();
}

StubLibrary::~StubLibrary() {
  PublishDravonInterface(nullptr);
  // The pointer is still null when the module did not load or lacks this export.
  if (misbehave_ != nullptr) misbehave_(0);
  UnloadDynamicLibrary(module_);
}

DravonStubStatus StubLibrary::Status() const {
  DravonStubStatus status = {};
  status_(&status);
  return status;
}

std::string StubLibrary::CallLog() const {
  // The first call, without a buffer, only asks for the length. The extra byte takes the closing
  // zero and is cut off again below, so a log of 10 characters uses a buffer of 11.
  std::string text(log_(nullptr, 0) + 1, '\0');
  log_(text.data(), static_cast<uint32_t>(text.size()));
  text.resize(text.size() - 1);
  return text;
}

std::string StubLibrary::Describe(const std::vector<uint8_t>& bytes, const char* password) const {
  std::string text(1 << 20, '\0');
  if (describe_(bytes.data(), static_cast<uint32_t>(bytes.size()), password, text.data(),
                static_cast<uint32_t>(text.size())) != 0) {
    return "";
  }
  text.resize(text.find('\0'));
  return text;
}

void StubLibrary::Withdraw() const { PublishDravonInterface(nullptr); }
void StubLibrary::Publish() const { PublishDravonInterface(library_); }
