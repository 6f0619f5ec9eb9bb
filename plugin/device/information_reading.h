// The connection that the device object's information operations read
// through: the object's own while it is opened (the name is then not looked
// at), else a temporary one to the token that the name gives, which lives
// only as long as the reading. The token's reader mutex is held meanwhile.
#pragma once

#include <cstdint>

struct TokenConnection;

// Which answers of the token's state query let a temporary connection be
// read; an opened object's connection is never checked.
enum class ReadinessCheck : uint8_t {
  kNone,                       // the state is not asked
  kReadyOrNotSupported,        // success, or a version without the query
  kReadyNotSupportedOrInvalid  // the same, or the request refused as invalid
};

class InformationReading {
 public:
  // opened: the object's connection while it is opened, else nullptr; then
  // a temporary connection is opened by the decimal value of name (none when
  // name is nullptr), checked, and locked.
  InformationReading(TokenConnection* opened, const char* name, ReadinessCheck check);
  // Unlocks, then closes a temporary connection: every path gives back what
  // the constructor took.
  ~InformationReading();
  InformationReading(const InformationReading&) = delete;
  InformationReading& operator=(const InformationReading&) = delete;

  // The locked connection to read through, or nullptr when there is none
  // (the operation then answers a device failure).
  TokenConnection* connection() const { return locked_ ? connection_ : nullptr; }

 private:
  TokenConnection* connection_ = nullptr;
  TokenConnection* temporary_ = nullptr;
  bool locked_ = false;
};
