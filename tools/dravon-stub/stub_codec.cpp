/*
 * Turns containers into bytes and back, and seals their keys and tags their attributes under a
 * password. Encoding builds nested length-prefixed records with Writer, and decoding walks them
 * with Reader, which stays failed after its first failed read, so one check can cover several
 * reads. Keys pass through both directions still sealed: SealKey runs before encoding and OpenKey
 * after decoding. DescribeContainer runs the whole reading path, from decoding through the
 * password checks to text. The state kept between calls is the salt counter.
 */
#include <cstring>
#include <initializer_list>

#include "common/byte_order.h"
#include "containers/parameters/standard_curves.h"
#include "containers/parameters/standard_dke.h"
#include "crypto/kupyna/kupyna.h"
#include "tools/dravon-stub/stub_model.h"

namespace {

// Answer for bytes that break the layout; DescribeContainer answers 23 when a password check fails
// instead.
constexpr int kMalformed = 13;
constexpr char kMagic[4] = {'D', 'R', 'V', 'C'};
constexpr uint16_t kProtectedFlag = 1;

class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2];
    StoreLe16(b, v);
    Raw(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    Raw(b, 4);
  }
  void Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void Words(const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) U32(words[i]);
  }
  // A record: its u32 length, then what the writer wrote.
  void Record(const Writer& inner) {
    U32(static_cast<uint32_t>(inner.bytes_.size()));
    Raw(inner.bytes_.data(), inner.bytes_.size());
  }
  // Not const, so that EncodeContainer can move the finished bytes out.
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  // False after any failed read, so a final AtEnd tests both that every read succeeded and that no
  // bytes are left over.
  bool AtEnd() const { return ok_ && position_ == size_; }
  const uint8_t* Take(size_t n) {
    // Compares n with what is left instead of adding it to position_, so a huge length cannot wrap
    // around. With size 10 and position 8, a take of 3 fails because only 2 bytes remain, and the
    // position does not move.
    if (!ok_ || n > size_ - position_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + position_;
    position_ += n;
    return p;
  }
  // This and the wider reads give 0 after a failure. Zero can also be a valid value, so callers
  // must test ok() or AtEnd() before relying on the result.
  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p != nullptr ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return p != nullptr ? LoadLe16(p) : 0;
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return p != nullptr ? LoadLe32(p) : 0;
  }
  // After a failed take, out keeps its former content.
  void Copy(void* out, size_t n) {
    const uint8_t* p = Take(n);
    if (p != nullptr) std::memcpy(out, p, n);
  }
  void Words(uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) words[i] = U32();
  }
  // The length is checked by Take before anything is allocated, so a false length of several
  // gigabytes costs no memory.
  Bytes Vector(size_t n) {
    const uint8_t* p = Take(n);
    return p != nullptr ? Bytes(p, p + n) : Bytes();
  }
  // The next u32-length record as a reader of its own.
  Reader Record() {
    // The outer reader moves past the whole record at once, so the inner one cannot read into the
    // next record. A length that runs too far fails both readers.
    const uint32_t length = U32();
    const uint8_t* p = Take(length);
    Reader inner(p, p != nullptr ? length : 0);
    inner.ok_ = p != nullptr;
    return inner;
  }
  size_t position() const { return position_; }
  void Fail() { ok_ = false; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

void WriteDke(Writer& w, const Dke& dke) {
  w.U8(dke.present ? 1 : 0);
  if (dke.present) w.Raw(dke.table, 64);
}

bool ReadDke(Reader& r, Dke* dke) {
  const uint8_t flag = r.U8();
  // A failed read gives flag 0 and passes here as an absent table; the ok() at the end catches it.
  if (flag > 1) return false;
  dke->present = flag == 1;
  if (dke->present) r.Copy(dke->table, 64);
  return r.ok();
}

// Written field by field in little-endian order, not as raw structs, so the bytes do not depend on
// the host. ReadCurve must take the fields in exactly this order. The six single words take 24
// bytes and b takes 76, which makes the 100 bytes of the curve record.
void WriteCurve(Writer& w, const CurveParameters& c, const CurveBasePoint& p) {
  w.U32(c.a);
  w.Words(c.b, VX_CURVE_WORDS);
  w.U32(c.m);
  w.U32(c.k1);
  w.U32(c.k2);
  w.U32(c.k3);
  w.U32(c.cofactor);
  w.Words(p.p, VX_CURVE_WORDS);
  w.Words(p.n, VX_CURVE_WORDS);
  w.U32(p.nBits);
}

void ReadCurve(Reader& r, CurveParameters* c, CurveBasePoint* p) {
  c->a = r.U32();
  r.Words(c->b, VX_CURVE_WORDS);
  c->m = r.U32();
  c->k1 = r.U32();
  c->k2 = r.U32();
  c->k3 = r.U32();
  c->cofactor = r.U32();
  r.Words(p->p, VX_CURVE_WORDS);
  r.Words(p->n, VX_CURVE_WORDS);
  p->nBits = r.U32();
}

void WriteParams(Writer& w, const Params& params) {
  w.U8(params.form);
  switch (params.form) {
    case Params::kExplicit:
      WriteCurve(w, params.curve, params.point);
      break;
    case Params::kStandard:
      w.U32(params.index);
      break;
    case Params::kNamed:
      w.U16(static_cast<uint16_t>(params.oid.size()));
      w.Raw(params.oid.data(), params.oid.size());
      break;
    case Params::kBlob:
      w.U16(static_cast<uint16_t>(params.blob.size()));
      w.Raw(params.blob.data(), params.blob.size());
      // Blob and empty parameters end here without a DKE flag; ReadParams likewise returns early
      // for a blob.
      return;
    case Params::kNone:
      return;
  }
  WriteDke(w, params.dke);
}

bool ReadParams(Reader& r, Params* params) {
  const uint8_t form = r.U8();
  params->form = static_cast<Params::Form>(form);
  switch (form) {
    case Params::kExplicit:
      ReadCurve(r, &params->curve, &params->point);
      break;
    case Params::kStandard:
      params->index = r.U32();
      // Refusing unknown indexes here is what lets DescribeParams use the looked-up curve without
      // a null check.
      if (StandardCurveAt(1, params->index) == nullptr) return false;
      break;
    case Params::kNamed: {
      const uint16_t length = r.U16();
      // The longest identifier is 259 characters, which leaves room for a terminator in a 260-byte
      // field. A failed length read gives 0 and is refused here too.
      if (length == 0 || length >= 260) return false;
      const uint8_t* p = r.Take(length);
      // An embedded zero byte would cut the identifier short wherever it is used as a C string.
      if (p == nullptr || std::memchr(p, 0, length) != nullptr) return false;
      params->oid.assign(reinterpret_cast<const char*>(p), length);
      break;
    }
    case Params::kBlob:
      // If the length read fails, Vector fails as well, so ok() covers both.
      params->blob = r.Vector(r.U16());
      return r.ok();
    default:
      return false;
  }
  return ReadDke(r, &params->dke);
}

void WriteKey(Writer& w, const EntryKey& k) {
  w.U8(k.key.method);
  w.U32(k.key.option);
  w.U8(k.hasReference ? 1 : 0);
  if (k.hasReference) w.Raw(k.reference, 32);
  w.Raw(k.key.salt, 16);
  w.Raw(k.key.check, 32);
  w.U8(k.key.blobForm ? 1 : 0);
  WriteDke(w, k.key.dke);
  WriteParams(w, k.key.params);
  w.U16(static_cast<uint16_t>(k.key.sealed.size()));
  w.Raw(k.key.sealed.data(), k.key.sealed.size());
}

// Takes the reader by value, since it covers this key's record alone. The closing AtEnd refuses a
// record with bytes left over.
bool ReadKey(Reader r, EntryKey* k) {
  k->key.method = r.U8();
  // Also stops a record that was cut off, because a failed read gives method 0.
  if (k->key.method != 1 && k->key.method != 2) return false;
  k->key.option = r.U32();
  const uint8_t hasReference = r.U8();
  if (hasReference > 1) return false;
  k->hasReference = hasReference == 1;
  if (k->hasReference) r.Copy(k->reference, 32);
  r.Copy(k->key.salt, 16);
  r.Copy(k->key.check, 32);
  const uint8_t blobForm = r.U8();
  if (blobForm > 1) return false;
  k->key.blobForm = blobForm == 1;
  if (!ReadDke(r, &k->key.dke) || !ReadParams(r, &k->key.params)) return false;
  k->key.sealed = r.Vector(r.U16());
  // The limit holds for plain key bytes only: 76 are accepted and 77 refused, while a blob-form
  // key may be longer.
  if (!k->key.blobForm && k->key.sealed.size() > kStubMaxKeyData) return false;
  return r.AtEnd();
}

void WriteEntry(Writer& w, const Entry& entry) {
  w.U16(static_cast<uint16_t>(entry.keys.size()));
  for (const EntryKey& k : entry.keys) {
    // Each key gets its own writer because its length goes in front and is known only once the key
    // is written.
    Writer key;
    WriteKey(key, k);
    w.Record(key);
  }
  w.U16(static_cast<uint16_t>(entry.attributes.size()));
  for (const Attribute& a : entry.attributes) {
    w.U16(static_cast<uint16_t>(a.oid.size()));
    w.Raw(a.oid.data(), a.oid.size());
    w.U32(a.option);
    w.U32(static_cast<uint32_t>(a.value.size()));
    w.Raw(a.value.data(), a.value.size());
    w.Raw(a.tag, 32);
  }
}

bool ReadAttribute(Reader& r, Attribute* a) {
  const uint16_t length = r.U16();
  if (length == 0 || length >= 260) return false;
  const uint8_t* p = r.Take(length);
  if (p == nullptr || std::memchr(p, 0, length) != nullptr) return false;
  a->oid.assign(reinterpret_cast<const char*>(p), length);
  a->option = r.U32();
  a->value = r.Vector(r.U32());
  r.Copy(a->tag, 32);
  return r.ok();
}

bool ReadEntry(Reader r, Entry* entry) {
  const uint16_t keys = r.U16();
  // Checked before the resize, so a false count cannot allocate more than kStubMaxItems keys. A
  // failed read gives 0 keys and is caught by the ok() test after the loop.
  if (keys > kStubMaxItems) return false;
  entry->keys.resize(keys);
  for (EntryKey& k : entry->keys) {
    if (!ReadKey(r.Record(), &k)) return false;
  }
  const uint16_t attributes = r.U16();
  if (!r.ok() || attributes > kStubMaxItems) return false;
  entry->attributes.resize(attributes);
  for (Attribute& a : entry->attributes) {
    if (!ReadAttribute(r, &a)) return false;
  }
  return r.AtEnd();
}

// Makes the 32 stream bytes for one block by hashing its number after the method, password and
// salt. Byte 70 of a key, for example, uses byte 6 of block 2.
void Keystream(const LockedKey& k, const char* password, size_t block, uint8_t out[32]) {
  const uint32_t counter = static_cast<uint32_t>(block);
  StubHash({{&k.method, 1}, {password, std::strlen(password)}, {k.salt, 16}, {&counter, 4}}, out);
}

// Depends on the method, password and salt alone, so OpenKey can judge the password before it
// unseals anything.
void KeyCheck(const LockedKey& k, const char* password, uint8_t out[32]) {
  StubHash({{"check", 5}, {&k.method, 1}, {password, std::strlen(password)}, {k.salt, 16}}, out);
}

// Raised before each use, so the first key sealed after loading gets number 1. The same sequence
// of seals gives the same salts in every run, which keeps test output repeatable.
uint32_t gSaltCounter = 0;

}  // namespace

void StubHash(std::initializer_list<Part> parts, uint8_t out[32]) {
  KupynaContext* context = KupynaNew();
  const uint32_t bits = 256;
  KupynaSetParam(context, &bits, kKupynaParamHashBits);
  for (const Part& part : parts) {
    // The hash takes its length in bits, as two 32-bit halves. A part of 64 bytes gives 512 and 0;
    // one of 2^29 bytes gives 0 and 1.
    const uint64_t length = static_cast<uint64_t>(part.size) * 8;
    KupynaUpdate(part.data, static_cast<uint32_t>(length), static_cast<uint32_t>(length >> 32), context);
  }
  KupynaFinal(context);
  KupynaGetParam(context, out, kKupynaParamValue);
  KupynaFree(context);
}

LockedKey SealKey(const KeyModel& key, uint8_t method, const char* password, uint32_t option) {
  LockedKey locked;
  locked.method = method;
  locked.option = option;
  const uint32_t salt = ++gSaltCounter;
  uint8_t saltHash[32];
  StubHash({{"salt", 4}, {&salt, 4}}, saltHash);
  // The method and salt must be in place before the loop and KeyCheck below, which hash them. Only
  // the first half of the 32-byte hash is used.
  std::memcpy(locked.salt, saltHash, 16);
  locked.blobForm = key.blobForm;
  locked.params = key.params;
  locked.dke = key.dke;
  locked.sealed = key.bytes;
  uint8_t stream[32];
  for (size_t i = 0; i < locked.sealed.size(); ++i) {
    // A new block is made at every 32nd byte: a 40-byte key uses block 0 for bytes 0 to 31 and the
    // first 8 bytes of block 1.
    if (i % 32 == 0) Keystream(locked, password, i / 32, stream);
    locked.sealed[i] ^= stream[i % 32];
  }
  KeyCheck(locked, password, locked.check);
  return locked;
}

bool OpenKey(const LockedKey& locked, const char* password, KeyModel* out) {
  uint8_t check[32];
  KeyCheck(locked, password, check);
  // On a wrong password the function returns before writing to out.
  if (std::memcmp(check, locked.check, 32) != 0) return false;
  out->blobForm = locked.blobForm;
  out->params = locked.params;
  out->dke = locked.dke;
  out->bytes = locked.sealed;
  uint8_t stream[32];
  // XOR with the same stream undoes the sealing, so this loop must stay in step with the one in
  // SealKey.
  for (size_t i = 0; i < out->bytes.size(); ++i) {
    if (i % 32 == 0) Keystream(locked, password, i / 32, stream);
    out->bytes[i] ^= stream[i % 32];
  }
  return true;
}

// Must run again after the identifier or value changes, or AttributeTagMatches will fail.
void TagAttribute(Attribute* a, const char* password) {
  StubHash({{password, std::strlen(password)}, {a->oid.data(), a->oid.size()}, {a->value.data(), a->value.size()}},
           a->tag);
}

bool AttributeTagMatches(const Attribute& a, const char* password) {
  // Works on a copy, so the stored tag survives to be compared with the fresh one.
  Attribute copy = a;
  TagAttribute(&copy, password);
  return std::memcmp(copy.tag, a.tag, 32) == 0;
}

Bytes EncodeContainer(const Container& container, const char* protectionPassword) {
  Writer w;
  w.Raw(kMagic, 4);
  w.U16(kStubContainerVersion);
  // The password argument alone decides on protection; container.isProtected is not consulted.
  w.U16(protectionPassword != nullptr ? kProtectedFlag : 0);
  w.U32(container.option);
  w.U16(static_cast<uint16_t>(container.entries.size()));
  for (const Entry& entry : container.entries) {
    Writer inner;
    WriteEntry(inner, entry);
    w.Record(inner);
  }
  if (protectionPassword != nullptr) {
    uint8_t tag[32];
    // Hashes everything written so far, header and flags included, before the tag itself is
    // appended.
    StubHash({{protectionPassword, std::strlen(protectionPassword)}, {w.bytes().data(), w.bytes().size()}}, tag);
    w.Raw(tag, 32);
  }
  // The move is needed because bytes() returns a reference, which would otherwise be copied.
  return std::move(w.bytes());
}

int DecodeContainer(const uint8_t* data, size_t size, Container* out) {
  if (data == nullptr) return kMalformed;
  Reader r(data, size);
  const uint8_t* magic = r.Take(4);
  if (magic == nullptr || std::memcmp(magic, kMagic, 4) != 0) return kMalformed;
  if (r.U16() != kStubContainerVersion) return kMalformed;
  const uint16_t flags = r.U16();
  // Refuses unknown flag bits: flags 3 leave 2 after the mask and fail.
  if ((flags & ~kProtectedFlag) != 0) return kMalformed;
  // Decodes into a local container, so the caller's object changes only when the whole input is
  // accepted.
  Container c;
  c.isProtected = (flags & kProtectedFlag) != 0;
  c.option = r.U32();
  const uint16_t entries = r.U16();
  if (!r.ok() || entries > kStubMaxItems) return kMalformed;
  c.entries.resize(entries);
  for (Entry& entry : c.entries) {
    if (!ReadEntry(r.Record(), &entry)) return kMalformed;
  }
  // Taken before the tag is read, so that body spans exactly the bytes EncodeContainer hashed.
  const size_t bodySize = r.position();
  if (c.isProtected) r.Copy(c.tag, 32);
  // Refuses both a tag that is cut short and bytes after the end.
  if (!r.AtEnd()) return kMalformed;
  c.body.assign(data, data + bodySize);
  *out = std::move(c);
  return 0;
}

bool ProtectionMatches(const Container& c, const char* password) {
  // An unprotected container matches any password.
  if (!c.isProtected) return true;
  uint8_t tag[32];
  StubHash({{password, std::strlen(password)}, {c.body.data(), c.body.size()}}, tag);
  return std::memcmp(tag, c.tag, 32) == 0;
}

namespace {

void Hex(std::string* out, const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    out->push_back(kDigits[p[i] >> 4]);
    out->push_back(kDigits[p[i] & 15]);
  }
}

void DescribeDke(std::string* out, const Dke& dke) {
  // An absent table and the standard one at index 0 print alike, so the two spellings compare
  // equal.
  if (!dke.present || std::memcmp(dke.table, StandardDKEAt(0), 64) == 0) {
    *out += "std";
  } else {
    Hex(out, dke.table, 64);
  }
}

void DescribeParams(std::string* out, const Params& params) {
  // Copies, so that the standard case can put in the curve from the built-in table and fall
  // through to the printing used for explicit ones.
  CurveParameters curve = params.curve;
  CurveBasePoint point = params.point;
  switch (params.form) {
    case Params::kStandard: {
      const StandardCurve* standard = StandardCurveAt(1, params.index);
      curve = standard->curve;
      point = standard->point;
      *out += "standard " + std::to_string(params.index) + " => ";
      [[fallthrough]];
    }
    case Params::kExplicit:
      *out += "curve ";
      Hex(out, &curve, sizeof(curve));
      Hex(out, &point, sizeof(point));
      break;
    case Params::kNamed:
      *out += "named " + params.oid;
      break;
    case Params::kBlob:
      *out += "blob ";
      Hex(out, params.blob.data(), params.blob.size());
      return;
    case Params::kNone:
      *out += "none";
      return;
  }
  *out += " dke ";
  DescribeDke(out, params.dke);
}

}  // namespace

// One password must match the protection, every key and every attribute tag. The text is written
// as the checks proceed, so after a failure in a key or attribute out holds only part of it and
// should be ignored.
int DescribeContainer(const uint8_t* data, size_t size, const char* password, std::string* out) {
  Container c;
  if (int answer = DecodeContainer(data, size, &c); answer != 0) return answer;
  if (!ProtectionMatches(c, password)) return 23;
  *out = "option " + std::to_string(c.option) + "\n";
  for (const Entry& entry : c.entries) {
    *out += "entry\n";
    for (const EntryKey& k : entry.keys) {
      KeyModel key;
      if (!OpenKey(k.key, password, &key)) return 23;
      *out += "key ";
      Hex(out, key.bytes.data(), key.bytes.size());
      *out += key.blobForm ? " blob-form" : "";
      *out += "\n  params ";
      DescribeParams(out, key.params);
      *out += "\n  key-dke ";
      DescribeDke(out, key.dke);
      *out += "\n  reference ";
      if (k.hasReference) {
        Hex(out, k.reference, 32);
      } else {
        *out += "none";
      }
      *out += "\n";
    }
    for (const Attribute& a : entry.attributes) {
      if (!AttributeTagMatches(a, password)) return 23;
      *out += "attribute " + a.oid + " ";
      Hex(out, a.value.data(), a.value.size());
      *out += "\n";
    }
  }
  return 0;
}
