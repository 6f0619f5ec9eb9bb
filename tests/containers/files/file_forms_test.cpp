// Every host-handled form: the size each writer writes with protection off
// and on, each read back; sizes one off refused with outputs untouched;
// no host; refused capabilities and failing host operations.
#include <cstring>
#include <functional>

#include "crypto/gost/gost28147.h"
#include "tests/containers/files/files_fixture.h"
#include "tests/containers/sentinel.h"

namespace {

// The bytes run 1, 8, 15 and so on, wrapping past 255. As 7 is odd, all 64 differ, so a moved or
// swapped byte shows in a comparison.
std::vector<uint8_t> Value64() {
  std::vector<uint8_t> value(64);
  for (int i = 0; i < 64; ++i) value[i] = static_cast<uint8_t>(7 * i + 1);
  return value;
}

// A blob of 3 * ceil(L / 8) + 32 bytes that starts with L.
std::vector<uint8_t> Blob(uint32_t l) {
  // For 400 bits this is 3 * 50 + 32 = 182 bytes, and for 8 bits 3 * 1 + 32 = 35.
  std::vector<uint8_t> blob(3 * ((l + 7) / 8) + 32);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 13 + 5);
  std::memcpy(blob.data(), &l, 4);  // the tests run on little-endian machines
  return blob;
}

// One kind of file with its writer and reader behind a common signature, so that each test can
// loop over all kinds. A form ignores the arguments it has no use for.
struct Form {
  const char* name;
  // Size of the whole file while protection is off.
  uint32_t plainSize;
  // Size of the whole file while protection is on. Forms wrapped by HostProtect, which keeps the
  // data's length, grow by 16 bytes; enveloped ones are padded to 32-byte blocks and gain 65 more.
  uint32_t wrappedSize;
  // Passes on the writer's own answer: 1 when the file was written, 0 when it was refused.
  std::function<int(CSPParameters&, const char*, const CurveParameters&, const CurveBasePoint&, const DKE&)> write;
  // Reads into sentinel-filled outputs; true when the answer is 1 and what
  // came back is what was written. untouched: the outputs still hold the sentinel.
  std::function<bool(CSPParameters&, const char*, const CurveParameters&, const CurveBasePoint&, const DKE&,
                     bool* untouched)> read;
};

// Compares raw bytes, padding included, so it suits plain structures whose every byte was copied
// or cleared.
template <typename T>
bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The parameter blob must stay last, because a test below picks it with Forms().back(). Two sizes
// worked through: the curve digest of 288 bytes is already a multiple of 32 and becomes 33 + 288 +
// 32 = 353, while the S-box set of 1089 bytes is padded to 1120 and becomes 1185.
std::vector<Form> Forms() {
  return {
      {"protected value", 80, 96,
       [](CSPParameters& p, const char* path, auto&, auto&, auto&) { return p.WriteProtectedValue64(path, Value64().data()); },
       [](CSPParameters& p, const char* path, auto&, auto&, auto&, bool* untouched) {
         // Filled before the read, so that a reader which writes part of its output and then
         // refuses the file is caught.
         std::vector<uint8_t> out(64, kSentinel);
         const int answer = p.ReadProtectedValue64(path, out.data());
         *untouched = out == std::vector<uint8_t>(64, kSentinel);
         return answer == 1 && out == Value64();
       }},
      {"checked value", 96, 112,
       [](CSPParameters& p, const char* path, auto&, auto&, auto&) { return p.WriteCheckedValue64(path, Value64().data()); },
       [](CSPParameters& p, const char* path, auto&, auto&, auto&, bool* untouched) {
         std::vector<uint8_t> out(64, kSentinel);
         const int answer = p.ReadCheckedValue64(path, out.data());
         *untouched = out == std::vector<uint8_t>(64, kSentinel);
         return answer == 1 && out == Value64();
       }},
      {"checked curve", 352, 368,
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto& t) { return p.WriteCurveFile(path, &c, &pt, &t); },
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto& t, bool* untouched) {
         auto curve = Filled<CurveParameters>();
         auto point = Filled<CurveBasePoint>();
         auto table = Filled<DKE>();
         // The same reader serves this form and the curve digest below; it tells them apart by
         // itself.
         const int answer = p.ReadCurveFile(path, &curve, &point, &table);
         *untouched = Untouched(curve) && Untouched(point) && Untouched(table);
         return answer == 1 && Same(curve, c) && Same(point, pt) && Same(table, t);
       }},
      {"curve digest", 288, 353,
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto&) { return p.WriteCurveDigestFile(path, &c, &pt); },
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto&, bool* untouched) {
         auto curve = Filled<CurveParameters>();
         auto point = Filled<CurveBasePoint>();
         auto table = Filled<DKE>();
         const int answer = p.ReadCurveFile(path, &curve, &point, &table);
         *untouched = Untouched(curve) && Untouched(point) && Untouched(table);
         // This form is written without a table, so the reader is expected to supply the default
         // one instead of leaving the output alone.
         return answer == 1 && Same(curve, c) && Same(point, pt) && std::memcmp(table.packed, DefaultDKE, 64) == 0;
       }},
      {"protected curve", 336, 352,
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto& t) { return p.WriteProtectedCurve(path, &c, &pt, &t); },
       [](CSPParameters& p, const char* path, auto& c, auto& pt, auto& t, bool* untouched) {
         auto curve = Filled<CurveParameters>();
         auto point = Filled<CurveBasePoint>();
         auto table = Filled<DKE>();
         const int answer = p.ReadProtectedCurve(path, &curve, &point, &table);
         *untouched = Untouched(curve) && Untouched(point) && Untouched(table);
         return answer == 1 && Same(curve, c) && Same(point, pt) && Same(table, t);
       }},
      {"S-box set", 1089, 1185,
       [](CSPParameters& p, const char* path, auto&, auto&, auto&) {
         // The set is an envelope even with protection off, 33 + 1024 + 32 = 1089 bytes, and is
         // put into a second one when protection is on.
         const SBoxSet set = StandardSet();
         return p.WriteSBoxSet(path, &set);
       },
       [](CSPParameters& p, const char* path, auto&, auto&, auto&, bool* untouched) {
         auto set = Filled<SBoxSet>();
         const int answer = p.ReadSBoxSet(path, &set);
         *untouched = Untouched(set);
         // The set is judged by the library's own check for the standard set, not by comparing
         // bytes.
         return answer == 1 && p.IsStandardSBoxSet(&set) == 1;
       }},
      {"parameter blob", 214, 289,
       [](CSPParameters& p, const char* path, auto&, auto&, auto&) {
         const std::vector<uint8_t> blob = Blob(400);  // 182 bytes
         // The file adds a 32-byte digest to the blob: 182 + 32 = 214 bytes, or 33 + 224 + 32 =
         // 289 in an envelope.
         return p.WriteParameterBlob(path, blob.data(), static_cast<uint32_t>(blob.size()));
       },
       [](CSPParameters& p, const char* path, auto&, auto&, auto&, bool* untouched) {
         std::vector<uint8_t> out(300, kSentinel);
         // Goes in as the room available and comes back as the blob's length, here 182. After a
         // refusal it must still be 300, so the resize below then changes nothing.
         uint32_t length = 300;
         const int answer = p.ReadParameterBlob(path, out.data(), &length);
         *untouched = out == std::vector<uint8_t>(300, kSentinel) && length == 300;
         out.resize(length);
         return answer == 1 && out == Blob(400);
       }},
  };
}

TEST_F(ParameterFiles, EachWriterWritesItsSizeAndItsReaderReadsItBack) {
  // Protection is off in the first round and on in the second. The files have different names, so
  // the plain ones are still there for the checks after the loop.
  for (bool protection : {false, true}) {
    if (protection) host_.TurnProtectionOn("host protection");
    for (const Form& form : Forms()) {
      SCOPED_TRACE(std::string(form.name) + (protection ? ", protection on" : ", protection off"));
      const std::string path = Path(std::string(form.name) + (protection ? ".on" : ".off"));
      ASSERT_EQ(form.write(parameters_, path.c_str(), curve_, point_, table_), 1);
      EXPECT_EQ(FileSizeOf(path), protection ? form.wrappedSize : form.plainSize);
      bool untouched = false;
      EXPECT_TRUE(form.read(parameters_, path.c_str(), curve_, point_, table_, &untouched));
    }
  }
  // Plain files written before protection was turned on still read.
  for (const Form& form : Forms()) {
    if (std::string(form.name) == "parameter blob") continue;  // only its wrapped form, while protection is on
    bool untouched = false;
    EXPECT_TRUE(form.read(parameters_, Path(std::string(form.name) + ".off").c_str(), curve_, point_, table_,
                          &untouched))
        << form.name;
  }
  // The blob is the exception: its plain file is refused while protection is on, and the refusal
  // must leave buffer and length alone.
  bool untouched = false;
  EXPECT_FALSE(Forms().back().read(parameters_, Path("parameter blob.off").c_str(), curve_, point_, table_, &untouched));
  EXPECT_TRUE(untouched);
}

TEST_F(ParameterFiles, FilesOfAnotherSizeAreRefusedWithOutputsUntouched) {
  for (bool protection : {false, true}) {
    if (protection) host_.TurnProtectionOn("host protection");
    for (const Form& form : Forms()) {
      const uint32_t size = protection ? form.wrappedSize : form.plainSize;
      // One byte less and one byte more; for the plain protected value these are 79 and 81 bytes.
      for (uint32_t other : {size - 1, size + 1}) {
        SCOPED_TRACE(std::string(form.name) + " of " + std::to_string(other));
        const std::string path = Path("other size");
        // Written afresh for each size, since the round before left a cut or lengthened file under
        // this path.
        ASSERT_EQ(form.write(parameters_, path.c_str(), curve_, point_, table_), 1);
        std::vector<uint8_t> bytes = FileBytes(path);
        // Drops the last byte or adds a zero, leaving the rest as the writer made it, so that the
        // size is what differs.
        bytes.resize(other, 0);
        PutFile(path, bytes);
        bool untouched = false;
        EXPECT_FALSE(form.read(parameters_, path.c_str(), curve_, point_, table_, &untouched));
        EXPECT_TRUE(untouched);
      }
    }
  }
}

TEST_F(ParameterFiles, WithoutAHostNothingIsReadOrWritten) {
  // No crypto library is ever handed to this object before the loop runs.
  CSPParameters bare;
  for (const Form& form : Forms()) {
    const std::string path = Path(std::string("bare ") + form.name);
    EXPECT_EQ(form.write(bare, path.c_str(), curve_, point_, table_), 0) << form.name;
    EXPECT_EQ(FileSizeOf(path), -1) << form.name;
    // A good file is put in place by the object that has a host, so the refused read below cannot
    // be put down to a missing file.
    ASSERT_EQ(form.write(parameters_, path.c_str(), curve_, point_, table_), 1);
    bool untouched = false;
    EXPECT_FALSE(form.read(bare, path.c_str(), curve_, point_, table_, &untouched)) << form.name;
    EXPECT_TRUE(untouched) << form.name;
  }
  // Starts with real contents, so that the zeroing checked below is visible.
  SBoxSet set = StandardSet();
  EXPECT_EQ(bare.ReadSBoxSetChecked(Path("none").c_str(), &set), 0);
  EXPECT_EQ(bare.ReadSBoxSetCheckedEx(Path("none").c_str(), &set), 0);
  EXPECT_TRUE(Same(set, SBoxSet{}));  // zeroed before anything else
  // Handing the host in again, or none, replaces the one before.
  bare.SetCryptoLibrary(&host_);
  bare.SetCryptoLibrary(nullptr);
  // With the host replaced by none, writing is refused as it was at the start.
  EXPECT_EQ(bare.WriteCheckedValue64(Path("none").c_str(), Value64().data()), 0);
}

TEST_F(ParameterFiles, AFailingHostOperationFailsTheFormAndWritesNothing) {
  for (bool protection : {false, true}) {
    if (protection) host_.TurnProtectionOn("host protection");
    // Each form meets each operation, also those it never calls; the call counter sorts these out
    // below.
    for (int operation = 0; operation < FakeHostCrypto::kOperationCount; ++operation) {
      for (const Form& form : Forms()) {
        const std::string path = Path(std::string(form.name) + " failing " + std::to_string(operation));
        // Made while everything works, so that there is an earlier file to compare with and the
        // read has something valid to open even if the second write fails.
        ASSERT_EQ(form.write(parameters_, path.c_str(), curve_, point_, table_), 1);
        const std::vector<uint8_t> before = FileBytes(path);
        const int callsBefore = host_.calls[operation];
        host_.fails[operation] = true;
        const bool written = form.write(parameters_, path.c_str(), curve_, point_, table_) == 1;
        bool untouched = false;
        const bool read = form.read(parameters_, path.c_str(), curve_, point_, table_, &untouched);
        // Switched back before any check or continue, so that the next form can write its first
        // file.
        host_.fails[operation] = false;
        SCOPED_TRACE(std::string(form.name) + ", operation " + std::to_string(operation));
        // Enter counts failing calls too, so an unchanged counter means that neither the write nor
        // the read got as far as this operation.
        if (host_.calls[operation] == callsBefore) {
          EXPECT_TRUE(written && read);  // the form does not use that operation
          continue;
        }
        // One of the two has to fail, not both: an operation used only for checking, such as
        // kVerifyHash, can let the write through and stop just the read.
        EXPECT_FALSE(written && read);
        // A failed write must leave the earlier file as it was. After a successful one the bytes
        // are not compared, since a new IV may have changed them.
        if (!written) {
          EXPECT_EQ(FileBytes(path), before);
        }
        if (!read) {
          EXPECT_TRUE(untouched);
        }
      }
    }
  }
}

TEST_F(ParameterFiles, RefusedCapabilitiesTurnTheirFormsOff) {
  const std::string path = Path("capability");
  // Envelopes: S-box sets (and, with protection on, the enveloped wrapper).
  host_.offered.erase(kHostCapabilityEnvelopes);
  const SBoxSet set = StandardSet();
  // Protection is off here, so the refusal comes from the form's own need for envelopes.
  EXPECT_EQ(parameters_.WriteSBoxSet(path.c_str(), &set), 0);
  EXPECT_EQ(FileSizeOf(path), -1);
  host_.offered.insert(kHostCapabilityEnvelopes);
  // Written with the capability back, so that the next read fails for want of the capability and
  // not of a file.
  ASSERT_EQ(parameters_.WriteSBoxSet(path.c_str(), &set), 1);
  host_.offered.erase(kHostCapabilityEnvelopes);
  SBoxSet back = {};
  EXPECT_EQ(parameters_.ReadSBoxSet(path.c_str(), &back), 0);
  host_.offered.insert(kHostCapabilityEnvelopes);

  // Digests: the curve digest and blobs; reading blobs also needs capability 24.
  host_.offered.erase(kHostCapabilityDigests);
  // The S-box file is still under this path, but only the answers matter here; the blob written
  // below replaces it.
  EXPECT_EQ(parameters_.WriteCurveDigestFile(path.c_str(), &curve_, &point_), 0);
  const std::vector<uint8_t> blob = Blob(8);
  EXPECT_EQ(parameters_.WriteParameterBlob(path.c_str(), blob.data(), static_cast<uint32_t>(blob.size())), 0);
  host_.offered.insert(kHostCapabilityDigests);
  ASSERT_EQ(parameters_.WriteParameterBlob(path.c_str(), blob.data(), static_cast<uint32_t>(blob.size())), 1);
  uint32_t length = 0;
  // Digests are offered again by now, so this is the only capability missing. The same file reads
  // once it is back.
  host_.offered.erase(kHostCapabilityParameterBlobs);
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  host_.offered.insert(kHostCapabilityParameterBlobs);
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 1);
  EXPECT_EQ(length, blob.size());

  // File protection off by the capability, or by an empty string: plain forms.
  for (bool byCapability : {true, false}) {
    // The first round has a string but no capability, the second has the capability but an empty
    // string. Either one alone must keep protection off.
    host_.TurnProtectionOn(byCapability ? "host protection" : "");
    if (byCapability) host_.offered.erase(kHostCapabilityFileProtection);
    ASSERT_EQ(parameters_.WriteCheckedValue64(path.c_str(), Value64().data()), 1);
    // The plain size; a wrapped checked value would have 112 bytes.
    EXPECT_EQ(FileSizeOf(path), 96);
    // Inserting a capability that is already in the set changes nothing, so both rounds can end
    // with this line.
    host_.offered.insert(kHostCapabilityFileProtection);
  }
}

TEST_F(ParameterFiles, WrappedFilesReadOnlyUnderTheSameProtectionString) {
  host_.TurnProtectionOn("first");
  const std::string path = Path("wrapped");
  ASSERT_EQ(parameters_.WriteCheckedValue64(path.c_str(), Value64().data()), 1);
  std::vector<uint8_t> out(64, kSentinel);
  // Another string gives another key, so the file no longer passes its check although its size is
  // right.
  host_.TurnProtectionOn("second");
  EXPECT_EQ(parameters_.ReadCheckedValue64(path.c_str(), out.data()), 0);
  // Without a string only the plain form of 96 bytes is expected, and this file has 112.
  host_.hasProtectionString = false;
  EXPECT_EQ(parameters_.ReadCheckedValue64(path.c_str(), out.data()), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(64, kSentinel));
  host_.TurnProtectionOn("first");
  // Reading under the first string again shows that the refusals came from the string and that the
  // failed reads did no harm to the file.
  EXPECT_EQ(parameters_.ReadCheckedValue64(path.c_str(), out.data()), 1);
  EXPECT_EQ(out, Value64());
}

TEST_F(ParameterFiles, ReadCurveFileFallsBackToTheDigestOnlyWhenThereIsNoCheckedCurve) {
  const std::string digest = Path("digest");
  ASSERT_EQ(parameters_.WriteCurveDigestFile(digest.c_str(), &curve_, &point_), 1);
  CurveParameters curve;
  CurveBasePoint point;
  // The table output may be null when the caller does not want it, for both forms.
  EXPECT_EQ(parameters_.ReadCurveFile(digest.c_str(), &curve, &point, nullptr), 1);
  EXPECT_TRUE(Same(curve, curve_));
  const std::string checked = Path("checked");
  ASSERT_EQ(parameters_.WriteCurveFile(checked.c_str(), &curve_, &point_, &table_), 1);
  EXPECT_EQ(parameters_.ReadCurveFile(checked.c_str(), &curve, &point, nullptr), 1);

  // A wrapped protected curve has the checked curve's size: its hash fails
  // and the digest form is not tried.
  host_.TurnProtectionOn("host protection");
  const std::string wrapped = Path("wrapped protected curve");
  ASSERT_EQ(parameters_.WriteProtectedCurve(wrapped.c_str(), &curve_, &point_, &table_), 1);
  // The test rests on this equality: 336 + 16 bytes of wrapping is exactly the 352 of a plain
  // checked curve.
  ASSERT_EQ(FileSizeOf(wrapped), 352);
  // Taken before the read, so that the comparison below shows whether the digest form was tried.
  const int digestChecks = host_.calls[FakeHostCrypto::kVerifyDigest];
  auto untouched = Filled<CurveParameters>();
  EXPECT_EQ(parameters_.ReadCurveFile(wrapped.c_str(), &untouched, &point, nullptr), 0);
  EXPECT_TRUE(Untouched(untouched));
  EXPECT_EQ(host_.calls[FakeHostCrypto::kVerifyDigest], digestChecks);
  EXPECT_EQ(parameters_.ReadCurveFile(Path("missing").c_str(), &curve, &point, nullptr), 0);
}

}  // namespace
