#include "tools/token-emulator/token_state.h"

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/secure_wipe.h"
#include "tools/token-emulator/token_queries.h"

namespace token_emulator {
namespace {

constexpr const char* kMagic = "vtok-token-state";
constexpr const char* kFormatVersion = "1";

void WipeString(std::string& s) {
  if (!s.empty()) SecureWipe(s.data(), s.size());
  s.clear();
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromHex(const std::string& hex, std::vector<uint8_t>& out) {
  if (hex.size() % 2 != 0) return false;
  out.assign(hex.size() / 2, 0);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexDigit(hex[2 * i]);
    int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// A decimal (base 10) or hex (base 16) number no larger than `max`.
bool ParseNumber(const std::string& text, int base, uint64_t max, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || digit >= base) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > max) return false;
  }
  out = value;
  return true;
}

std::string Hex32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
  return text;
}

using Fields = std::map<std::string, std::string>;

// Splits "name value" lines; a repeated name or a line without a value fails.
bool SplitFields(std::istream& in, Fields& fields, std::string& error) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t space = line.find(' ');
    if (space == std::string::npos) {
      error = "line without a value: " + line.substr(0, 40);
      WipeString(line);
      return false;
    }
    std::string name = line.substr(0, space);
    if (!fields.emplace(name, line.substr(space + 1)).second) {
      error = "repeated field " + name;
      WipeString(line);
      return false;
    }
    WipeString(line);
  }
  return true;
}

class FieldReader {
 public:
  FieldReader(Fields& fields, std::string& error) : fields_(fields), error_(error) {}

  bool Number(const char* name, int base, uint64_t max, uint64_t& out) {
    auto it = fields_.find(name);
    if (it == fields_.end()) return Fail("missing field ", name);
    bool ok = ParseNumber(it->second, base, max, out);
    fields_.erase(it);
    return ok || Fail("invalid value of ", name);
  }

  bool Bytes(const char* name, std::vector<uint8_t>& out) {
    auto it = fields_.find(name);
    if (it == fields_.end()) return Fail("missing field ", name);
    bool ok = FromHex(it->second, out);
    WipeString(it->second);
    fields_.erase(it);
    return ok || Fail("invalid value of ", name);
  }

  bool Text(const char* name, std::string& out) {
    auto it = fields_.find(name);
    if (it == fields_.end()) return Fail("missing field ", name);
    out = it->second;
    fields_.erase(it);
    return true;
  }

  bool Fail(const char* what, const std::string& name) {
    error_ = what + name;
    return false;
  }

 private:
  Fields& fields_;
  std::string& error_;
};

// A key field: "none", or the pair. Absent: the pair stays as it is.
bool ReadKeyPair(Fields& fields, const char* name, KeyPair& pair, FieldReader& r) {
  if (fields.count(name) == 0) return true;
  if (fields[name] == "none") {
    fields.erase(name);
    EraseKeyPair(pair);
    return true;
  }
  std::vector<uint8_t> bytes;
  const bool ok = r.Bytes(name, bytes) && DecodeKeyPair(bytes, pair);
  if (!bytes.empty()) SecureWipe(bytes.data(), bytes.size());
  return ok || r.Fail("invalid value of ", name);
}

std::string KeyPairText(const KeyPair& pair) {
  if (!pair.present) return "none";
  std::vector<uint8_t> bytes = EncodeKeyPair(pair);
  std::string text = ToHex(bytes);
  SecureWipe(bytes.data(), bytes.size());
  return text;
}

bool ReadFields(Fields& fields, PersistentState& s, std::string& error) {
  FieldReader r(fields, error);
  std::string magic, suite, reported;
  uint64_t serial, version, flags, infoByte, spare, stateByte, infoWord, tries;
  if (!r.Text(kMagic, magic)) return false;
  if (magic != kFormatVersion) return r.Fail("unknown format version ", magic);
  if (!r.Number("serial", 10, 0xFFFFFFFF, serial) || !r.Number("version", 10, 255, version) ||
      !r.Text("suite", suite) || !r.Number("flags", 16, 0xFFFFFFFF, flags) ||
      !r.Text("reported-flags", reported) || !r.Number("info-byte", 10, 255, infoByte) ||
      !r.Number("spare-byte", 10, 255, spare) || !r.Number("state-byte", 10, 255, stateByte) ||
      !r.Number("info-word", 10, 0xFFFFFFFF, infoWord) ||
      !r.Number("failed-tries", 10, 15, tries) || !r.Bytes("password", s.password) ||
      !r.Bytes("public", s.publicArea) || !r.Bytes("private", s.privateArea)) {
    return false;
  }
  // The password value is written once the token holds one.
  if (fields.count("password-value") != 0 &&
      (!r.Bytes("password-value", s.passwordValue) || s.passwordValue.size() != 32)) {
    return r.Fail("invalid value of ", "password-value");
  }
  // The journal is written only when it holds records.
  if (fields.count("journal") != 0) {
    std::vector<uint8_t> journal;
    if (!r.Bytes("journal", journal) || !DecodeJournal(journal, s.journal)) {
      return r.Fail("invalid value of ", "journal");
    }
  }
  if (!ReadKeyPair(fields, "signing-key", s.signingKey, r) ||
      !ReadKeyPair(fields, "agreement-key", s.agreementKey, r)) {
    return false;
  }
  if (suite != "gost" && suite != "dstu") return r.Fail("invalid value of ", "suite");
  if (reported != "none") {
    uint64_t value;
    if (!ParseNumber(reported, 16, 0xFFFFFFFF, value)) return r.Fail("invalid value of ", "reported-flags");
    s.reportedFlags = static_cast<uint32_t>(value);
  }
  if (!fields.empty()) return r.Fail("unknown field ", fields.begin()->first);
  s.serial = static_cast<uint32_t>(serial);
  s.version = static_cast<uint8_t>(version);
  s.suite = suite == "dstu" ? Suite::kDstu : Suite::kGost;
  s.flags = static_cast<uint32_t>(flags);
  s.infoByte = static_cast<uint8_t>(infoByte);
  s.spareByte = static_cast<uint8_t>(spare);
  s.stateByte = static_cast<uint8_t>(stateByte);
  s.infoWord = static_cast<uint32_t>(infoWord);
  s.failedTries = static_cast<unsigned>(tries);
  if (s.publicArea.size() != PublicAreaSize(s.version)) return r.Fail("wrong size of ", "public");
  if (s.privateArea.size() != kPrivateAreaSize) return r.Fail("wrong size of ", "private");
  return true;
}

}  // namespace

PersistentState InitialState(const TokenConfig& config) {
  PersistentState s;
  s.serial = config.serial;
  s.version = config.version;
  s.suite = config.suite;
  s.flags = config.flags & ~(kDstuSuiteFlag | kFailedTriesMask);
  s.reportedFlags = config.reportedFlags;
  s.infoByte = config.infoByte;
  s.spareByte = config.spareByte;
  s.stateByte = config.stateByte;
  s.infoWord = config.infoWord;
  s.password.assign(config.password.begin(), config.password.end());
  s.publicArea.assign(PublicAreaSize(config.version), kErasedByte);
  s.privateArea.assign(kPrivateAreaSize, kErasedByte);
  for (const JournalEntry& entry : config.journal) AppendJournal(s.journal, entry);
  ConfiguredKeyPair(config.crypto.curve, config.crypto.signingKey, s.signingKey);
  ConfiguredKeyPair(config.crypto.curve, config.crypto.agreementKey, s.agreementKey);
  return s;
}

void WipeState(PersistentState& state) {
  for (auto* bytes :
       {&state.password, &state.passwordValue, &state.publicArea, &state.privateArea}) {
    if (!bytes->empty()) SecureWipe(bytes->data(), bytes->size());
    bytes->clear();
  }
  EraseKeyPair(state.signingKey);
  EraseKeyPair(state.agreementKey);
}

bool LoadState(const std::string& path, PersistentState& state, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  Fields fields;
  PersistentState loaded;
  loaded.signingKey = state.signingKey;
  loaded.agreementKey = state.agreementKey;
  bool ok = SplitFields(in, fields, error) && ReadFields(fields, loaded, error);
  for (auto& field : fields) WipeString(field.second);
  if (ok) {
    WipeState(state);
    state = std::move(loaded);
  } else {
    error = path + ": " + error;
    WipeState(loaded);
  }
  return ok;
}

bool SaveState(const std::string& path, const PersistentState& s, std::string& error) {
  std::ostringstream text;
  text << kMagic << ' ' << kFormatVersion << '\n'
       << "serial " << s.serial << '\n'
       << "version " << unsigned{s.version} << '\n'
       << "suite " << (s.suite == Suite::kDstu ? "dstu" : "gost") << '\n'
       << "flags " << Hex32(s.flags) << '\n'
       << "reported-flags " << (s.reportedFlags ? Hex32(*s.reportedFlags) : "none") << '\n'
       << "info-byte " << unsigned{s.infoByte} << '\n'
       << "spare-byte " << unsigned{s.spareByte} << '\n'
       << "state-byte " << unsigned{s.stateByte} << '\n'
       << "info-word " << s.infoWord << '\n'
       << "failed-tries " << s.failedTries << '\n'
       << "password " << ToHex(s.password) << '\n'
       << "public " << ToHex(s.publicArea) << '\n'
       << "private " << ToHex(s.privateArea) << '\n';
  if (!s.passwordValue.empty()) text << "password-value " << ToHex(s.passwordValue) << '\n';
  if (!s.journal.empty()) text << "journal " << ToHex(EncodeJournal(s.journal)) << '\n';
  for (const auto& [name, pair] : {std::pair<const char*, const KeyPair*>{"signing-key", &s.signingKey},
                                   std::pair<const char*, const KeyPair*>{"agreement-key", &s.agreementKey}}) {
    std::string value = KeyPairText(*pair);
    text << name << ' ' << value << '\n';
    WipeString(value);
  }
  std::string contents = text.str();
  std::string temporary = path + ".tmp";
  bool written;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    written = out && out.write(contents.data(), static_cast<std::streamsize>(contents.size())) && out.flush();
  }
  WipeString(contents);
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, path, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary, ec);
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace token_emulator
