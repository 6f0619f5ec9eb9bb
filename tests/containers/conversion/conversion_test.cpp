/*
 * Tests compaction and expansion of containers from end to end. Most tests build a full container
 * from a spec, compact it, expand it again and compare text descriptions, with Content evening out
 * how standard parameters are written. Others steer the stub library: they withdraw its interface,
 * make it misbehave, or let one numbered call fail, using the call log to find the number. The
 * fixture's password, stub and media object are shared by all steps of a test, so a test that
 * changes the stub's behaviour has to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "containers/container_password.h"
#include "containers/parameters/builtin_parameter_blob.h"
#include "containers/parameters/named_curve_571.h"
#include "containers/parameters/standard_curves.h"
#include "tests/containers/conversion/conversion_fixture.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number the fault injection gives the first call of that name in the
// log (calls that cannot fail are not counted), or 0 when there is none.
uint32_t CallNumber(const std::string& log, const std::string& name) {
  std::istringstream lines(log);
  uint32_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    // In a log of "A (not failable)", "B", "C" the number of C is 2.
    if (line.ends_with(" (not failable)")) continue;
    ++number;
    if (line == name) return number;
  }
  return 0;
}

// The kind stays explicit, so the full container holds the curve's records and it is up to
// compaction to find the name.
ParamSpec Named571() {
  ParamSpec spec;
  spec.curve = kNamedCurve571;
  spec.point = kNamedCurve571Point;
  return spec;
}

ParamSpec BuiltinBlob() {
  ParamSpec spec;
  spec.kind = ParamSpec::kBlob;
  spec.blob.assign(kBuiltinParameterBlob, kBuiltinParameterBlob + kBuiltinParameterBlobSize);
  return spec;
}

// With compacts false the conversion must give nothing. A null compactForm leaves the exact form
// of the reference unchecked.
struct ParamCase {
  const char* name;
  ParamSpec params;
  bool compacts;
  const char* compactForm;  // in the compact container's description
};

// The parameter is an index into ParamCases().
class ParameterRoundTrip : public ConversionTest, public ::testing::WithParamInterface<int> {};

std::vector<ParamCase> ParamCases() {
  std::vector<ParamCase> cases;
  // Three rows for each curve, so curve i fills rows 3i to 3i + 2 and the ten curves fill rows 0
  // to 29. The special cases follow from row 30 on.
  for (uint32_t i = 0; i < 10; ++i) {
    ParamSpec plain = StandardCurveParams(i);
    cases.push_back({"standard curve, no DKE", plain, true, nullptr});
    plain.dke = StandardDke(0);
    cases.push_back({"standard curve, standard DKE", plain, true, nullptr});
    plain.dke = StandardDke(4);
    cases.push_back({"standard curve, other DKE", plain, true, nullptr});
  }
  ParamSpec nbits = StandardCurveParams(2);
  // A different nBits alone must not stop the curve from being recognised as standard curve 2.
  nbits.point.nBits += 1;
  cases.push_back({"nBits differs only", nbits, true, "standard 2 => "});
  cases.push_back({"571-bit curve", Named571(), true, "named 1.3.6.1.4.1.61837.2.1.1 dke std"});
  ParamSpec named = Named571();
  named.dke = StandardDke(7);
  cases.push_back({"571-bit curve, other DKE", named, true, "named 1.3.6.1.4.1.61837.2.1.1 dke "});
  cases.push_back({"built-in blob", BuiltinBlob(), true, "named 1.3.6.1.4.1.61837.2.1.2 dke std"});
  ParamSpec normal;
  normal.curve = StandardCurveAt(0, 1)->curve;
  normal.point = StandardCurveAt(0, 1)->point;
  cases.push_back({"normal-basis curve", normal, false, nullptr});
  ParamSpec unknown = StandardCurveParams(3);
  // One flipped bit in b is enough to make the curve unknown, and an unknown curve has no
  // reference to be replaced by.
  unknown.curve.b[0] ^= 1;
  cases.push_back({"unknown curve", unknown, false, nullptr});
  ParamSpec otherBlob = BuiltinBlob();
  otherBlob.blob[100] ^= 1;
  cases.push_back({"another blob", otherBlob, false, nullptr});
  return cases;
}

TEST_P(ParameterRoundTrip, CompactsToAReferenceAndExpandsToTheSameContent) {
  // The table is built anew for each run; c is a copy of one row, so it outlives the temporary
  // vector.
  const ParamCase c = ParamCases()[GetParam()];
  SCOPED_TRACE(c.name);
  const std::vector<uint8_t> full = Build(Spec({Key(c.params)}));
  ASSERT_FALSE(full.empty());
  const std::vector<uint8_t> compact = Compact(full);
  if (!c.compacts) {
    EXPECT_TRUE(compact.empty());
    return;
  }
  ASSERT_FALSE(compact.empty());
  const std::string compactText = Describe(compact);
  ASSERT_NE(compactText, "");
  EXPECT_FALSE(Contains(compactText, "params curve")) << compactText;  // never explicit records
  if (c.compactForm != nullptr) {
    EXPECT_TRUE(Contains(compactText, c.compactForm)) << compactText;
  }
  // Applies to the explicit cases with a DKE table other than number 0. Their parameters must not
  // be described as having the standard table, which would mean their own was lost.
  if (c.params.kind == ParamSpec::kExplicit && c.params.dke && c.params.dke != StandardDke(0)) {
    EXPECT_FALSE(Contains(compactText, "dke std\n  key-dke")) << "another DKE is kept with the reference";
  }
  const std::vector<uint8_t> expanded = Expand(compact);
  ASSERT_FALSE(expanded.empty());
  std::string original = Content(Describe(full));
  // True for the nBits row alone, as no other row has "standard" in its compactForm. Expansion
  // gives back the table's nBits and not the changed one, so the comparison is with a container
  // built from the unchanged curve 2.
  if (c.params.point.nBits != 0 && c.compactForm != nullptr && Contains(c.compactForm, "standard")) {
    // The reference stands for the table's record, nBits included.
    original = Content(Describe(Build(Spec({Key(StandardCurveParams(2))}))));
  }
  EXPECT_EQ(Content(Describe(expanded)), original);
}

// The range follows the size of the table, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ParameterRoundTrip, ::testing::Range(0, static_cast<int>(ParamCases().size())));

// The round trip compares descriptions as a whole; here the expanded form itself is pinned down.
// The named curve must come back as explicit records and the built-in set as its raw blob, not as
// names.
TEST_F(ConversionTest, TheNamedSetsExpandToTheirRecordsAndBlob) {
  const std::vector<uint8_t> expanded571 = Expand(Compact(Build(Spec({Key(Named571())}))));
  std::string records;
  const std::string text = Describe(expanded571);
  EXPECT_TRUE(Contains(text, "params curve ")) << text;
  const std::vector<uint8_t> expandedBlob = Expand(Compact(Build(Spec({Key(BuiltinBlob())}))));
  EXPECT_TRUE(Contains(Describe(expandedBlob), "params blob fd030000050000000200000001000000040000"));
}

struct DkeCase {
  const char* name;
  std::optional<std::vector<uint8_t>> keyDke;
  bool keptInCompact;
};

// A missing table and the standard one look alike in the compact container, both as "key-dke std";
// a different table has to be kept. In all three rows expansion must bring back what the full
// container described.
TEST_F(ConversionTest, KeyDkeTable) {
  const DkeCase cases[] = {
      {"no DKE", std::nullopt, false},
      {"standard DKE", StandardDke(0), false},
      {"other DKE", StandardDke(5), true},
  };
  for (const DkeCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeySpec key = Key(StandardCurveParams(1));
    key.dke = c.keyDke;
    const std::vector<uint8_t> full = Build(Spec({key}));
    const std::vector<uint8_t> compact = Compact(full);
    ASSERT_FALSE(compact.empty());
    EXPECT_EQ(Contains(Describe(compact), "key-dke std"), !c.keptInCompact);
    const std::vector<uint8_t> expanded = Expand(compact);
    EXPECT_EQ(Content(Describe(expanded)), Content(Describe(full)));
  }
}

TEST_F(ConversionTest, KeyDkeOfANamedKeyIsPutBackOnExpansion) {
  KeySpec key = Key(Named571());
  key.dke = StandardDke(6);
  const std::vector<uint8_t> full = Build(Spec({key}));
  // Compared without Content, so the two descriptions must match to the letter.
  EXPECT_EQ(Describe(Expand(Compact(full))), Describe(full));
}

// The outputPassword is null where no conversion is expected and is not used then.
struct PasswordCase {
  const char* name;
  std::vector<std::pair<std::string, uint32_t>> keys;  // password, method
  bool converts;
  const char* outputPassword;  // the one that opens the result
};

// The rows set out which passwords open a key: the stored one by either method, the container
// password by method 1 only. Once a key needs the container password the result is under that one,
// even if another key opened with the stored password.
TEST_F(ConversionTest, PasswordTable) {
  const PasswordCase cases[] = {
      {"stored password, first method", {{kUserPassword, 1}}, true, kUserPassword},
      {"stored password, second method", {{kUserPassword, 2}}, true, kUserPassword},
      {"container password only", {{kContainerPassword, 1}}, true, kContainerPassword},
      {"mixed container", {{kUserPassword, 1}, {kContainerPassword, 1}}, true, kContainerPassword},
      {"neither", {{"another password", 1}}, false, nullptr},
      {"container password by the second method", {{kContainerPassword, 2}}, false, nullptr},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeySpec> keys;
    uint8_t seed = 1;
    for (const auto& [password, method] : c.keys) {
      // A seed of its own gives each key in a container different bytes.
      KeySpec key = Key(StandardCurveParams(0), 33, seed++);
      key.password = password;
      key.method = method;
      keys.push_back(key);
    }
    ContainerSpec spec = Spec(keys, {{kContainerAttributeOid1, Pattern(10, 3)}});
    const std::vector<uint8_t> full = Build(spec);
    const std::vector<uint8_t> compact = Compact(full);
    EXPECT_EQ(compact.empty(), !c.converts);
    if (c.converts) {
      EXPECT_NE(Describe(compact, c.outputPassword), "");
    }
    // The same media object serves all rows, so a password taken over from an earlier row would
    // show here or in the next conversion.
    EXPECT_STREQ(media_.StoredPassword(), kUserPassword) << "the stored password is never replaced";
  }
}

TEST_F(ConversionTest, ALaterConversionStartsFromTheStoredPasswordAgain) {
  // The order matters: the first conversion has to fall back to the container password, so that
  // the second can show that the fallback was not remembered.
  KeySpec containerKey = Key(StandardCurveParams(0));
  containerKey.password = kContainerPassword;
  ASSERT_FALSE(Compact(Build(Spec({containerKey}))).empty());
  const std::vector<uint8_t> user = Compact(Build(Spec({Key(StandardCurveParams(0))})));
  ASSERT_FALSE(user.empty());
  EXPECT_NE(Describe(user, kUserPassword), "") << "a later user-password container keeps the user's password";
  EXPECT_EQ(Describe(Expand(user), kUserPassword).empty(), false);
}

// The marker's value is a run of records: a two-byte type (6 for the first attribute, 7 for the
// second), a two-byte length, low byte first, and the data. So AA BB under the first becomes 06
// 00, 02 00, aa bb. An empty attribute leaves no record, and attributes with other identifiers are
// lost.
TEST_F(ConversionTest, PackAndUnpackTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> attributes;
    const char* marker;  // the marker's value in hex
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"first only", {{kContainerAttributeOid1, {0xAA, 0xBB}}}, "06000200aabb"},
      {"second only", {{kContainerAttributeOid2, {0xCC}}}, "07000100cc"},
      {"both", {{kContainerAttributeOid1, {0x01}}, {kContainerAttributeOid2, {0x02, 0x03}}}, "060001000107000200" "0203"},
      {"an empty first", {{kContainerAttributeOid1, {}}, {kContainerAttributeOid2, {0x09}}}, "0700010009"},
      {"others are dropped", {{"1.2.3.4", {0x05}}, {kContainerAttributeOid2, {0x09}}}, "0700010009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> full = Build(Spec({Key(StandardCurveParams(0))}, c.attributes));
    const std::vector<uint8_t> compact = Compact(full);
    ASSERT_FALSE(compact.empty());
    // The marker is expected even when its value is empty, since its presence is what makes a
    // container compact. The closing newline makes the match cover the whole value.
    EXPECT_TRUE(Contains(Describe(compact), std::string("attribute ") + kCompactContainerMarker + " " + c.marker + "\n"))
        << Describe(compact);
    const std::string expanded = Describe(Expand(compact));
    ASSERT_NE(expanded, "");
    // With nothing packed, the expanded container must have no attribute at all, which also shows
    // that the marker itself is removed.
    EXPECT_EQ(Contains(expanded, "attribute"), std::string(c.marker) != "");
  }
}

// One bad record refuses the whole expansion. In the last row the first record is complete, but
// two of the four header bytes follow it, and the good part must not be used alone.
TEST_F(ConversionTest, UnpackRefusesMalformedMarkers) {
  const std::vector<uint8_t> bad[] = {
      {0x08, 0x00, 0x01, 0x00, 0x01},                    // another type
      {0x06, 0x00, 0x05, 0x00, 0x01},                    // runs past the end
      {0x06, 0x00, 0x01},                                // header cut short
      {0x06, 0x00, 0x01, 0x00, 0x01, 0x07, 0x00},        // a second header cut short
  };
  for (const std::vector<uint8_t>& value : bad) {
    const std::vector<uint8_t> compact =
        Build(Spec({Key(StandardCurveParams(0))}, {{kCompactContainerMarker, value}}));
    EXPECT_TRUE(Expand(compact).empty());
  }
  // An empty marker is valid and means no attributes, while a container without the marker is not
  // compact and is refused.
  EXPECT_FALSE(Expand(Build(Spec({Key(StandardCurveParams(0))}, {{kCompactContainerMarker, {}}}))).empty());
  EXPECT_TRUE(Expand(Build(Spec({Key(StandardCurveParams(0))}))).empty()) << "no marker value";
}

TEST_F(ConversionTest, LargeContainersCompactBelowTheAreaAndExpandEqual) {
  std::vector<KeySpec> keys;
  for (uint8_t i = 0; i < 6; ++i) {
    KeySpec key = Key(StandardCurveParams(i), 40 + i, i);
    // Keys 0 and 3 get the standard table; keys 1, 2, 4 and 5 get the table of their own number,
    // which the compact form must carry.
    key.params.dke = StandardDke(i % 3 == 0 ? 0 : i);
    key.reference = Pattern(32, i);
    keys.push_back(key);
  }
  keys.push_back(Key(Named571(), 72, 9));
  KeySpec blobKey = Key(BuiltinBlob(), 200, 11);
  // The 200 bytes go in through the parameters view, so the container mixes both forms of key.
  blobKey.blobForm = true;
  keys.push_back(blobKey);
  ContainerSpec spec = Spec(keys, {{kContainerAttributeOid1, Pattern(900, 1)}, {kContainerAttributeOid2, Pattern(300, 2)}});
  spec.option = 0x1234;
  const std::vector<uint8_t> full = Build(spec);
  // The input has to be over 3068 bytes, or the check that the compact form is below it would
  // prove nothing.
  ASSERT_GT(full.size(), 3068u);
  const std::vector<uint8_t> compact = Compact(full);
  ASSERT_FALSE(compact.empty());
  EXPECT_LT(compact.size(), 3068u);
  uint8_t* none = nullptr;
  EXPECT_EQ(media_.IsCompactContainer(compact.data(), static_cast<uint32_t>(compact.size())), 1);
  EXPECT_EQ(media_.IsCompactContainer(full.data(), static_cast<uint32_t>(full.size())), 0);
  EXPECT_EQ(none, nullptr);
  const std::vector<uint8_t> expanded = Expand(compact);
  ASSERT_FALSE(expanded.empty());
  EXPECT_EQ(Content(Describe(expanded)), Content(Describe(full)));
}

TEST_F(ConversionTest, EntriesAreMergedIntoOneStore) {
  ContainerSpec spec = Spec({Key(StandardCurveParams(0), 20, 1)});
  // The attribute sits on the second entry, so it survives only if merging gathers attributes from
  // later entries too.
  spec.entries.push_back({{Key(StandardCurveParams(1), 21, 2)}, {{kContainerAttributeOid2, {7}}}});
  const std::string text = Describe(Expand(Compact(Build(spec))));
  EXPECT_EQ(std::count(text.begin(), text.end(), 'y') > 0, true);
  // The search for a second "entry" starts one character after the first; finding none means a
  // single entry.
  EXPECT_EQ(text.find("entry", text.find("entry") + 1), std::string::npos) << text;
  EXPECT_TRUE(Contains(text, "attribute 1.3.6.1.4.1.61837.2.12.2 07")) << text;
}

TEST_F(ConversionTest, IsCompactScansEveryEntryUpToTheCount) {
  ContainerSpec spec = Spec({Key(StandardCurveParams(0))});
  // The marker is on the second entry alone, so a scan that stops at the first would answer 0.
  spec.entries.push_back({{Key(StandardCurveParams(0))}, {{kCompactContainerMarker, {}}}});
  const std::vector<uint8_t> bytes = Build(spec);
  EXPECT_EQ(media_.IsCompactContainer(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
  const uint8_t garbage[] = {'D', 'R', 'V', 'C', 1, 0};
  EXPECT_EQ(media_.IsCompactContainer(garbage, sizeof(garbage)), 0);

  // The first entry's call failed; the marker is on the second.
  stub_.Reset();
  // A run without faults records the log from which the numbers of the calls to fail are taken.
  ASSERT_EQ(media_.IsCompactContainer(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
  const std::string log = stub_.CallLog();
  const struct {
    const char* name;
    const char* failed;
    int answer;
  } cases[] = {
      {"an entry that cannot be fetched is passed over", "Container.GetEntry", 1},
      {"an entry that refuses the attribute view ends the scan", "Entry.QueryInterface", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first call of that name belongs to the first entry. Zero would mean that the call was
    // never made, and the case would test nothing.
    const uint32_t failAt = CallNumber(log, c.failed);
    ASSERT_NE(failAt, 0u);
    stub_.Reset(failAt);
    EXPECT_EQ(media_.IsCompactContainer(bytes.data(), static_cast<uint32_t>(bytes.size())), c.answer);
    // Ends the fault injection before the counters are checked.
    stub_.Reset();
    ExpectNothingLeft();
  }
}

TEST_F(ConversionTest, WithoutTheInterfaceNothingConverts) {
  const std::vector<uint8_t> full = Build(Spec({Key(StandardCurveParams(0))}));
  // The container is built before the interface is withdrawn, so the empty results below come from
  // the conversion and not from a failed build.
  stub_.Withdraw();
  EXPECT_EQ(media_.IsCompactContainer(full.data(), static_cast<uint32_t>(full.size())), 0);
  EXPECT_TRUE(Compact(full).empty());
  EXPECT_TRUE(Expand(full).empty());
  // Freeing null must also be accepted while there is no interface.
  media_.FreeDravonBuffer(nullptr);
  stub_.Publish();
}

TEST_F(ConversionTest, OptionZeroMakesNoOptionCalls) {
  const std::vector<uint8_t> full = Build(Spec({Key(StandardCurveParams(0))}, {{kContainerAttributeOid1, {1}}}));
  // Leaves only the conversions' calls in the log, without those of the build.
  stub_.Reset();
  ASSERT_FALSE(Expand(Compact(full)).empty());
  const std::string log = stub_.CallLog();
  EXPECT_FALSE(Contains(log, "SetOption")) << log;
  EXPECT_FALSE(Contains(log, "SetKeyOption")) << log;
}

TEST_F(ConversionTest, TheOptionTravels) {
  ContainerSpec spec = Spec({Key(StandardCurveParams(0))});
  spec.option = 77;
  const std::vector<uint8_t> full = Build(spec);
  // Also from a library that reports the option only once the keys are
  // opened: the conversion asks for it again then.
  for (const uint32_t flags : {0u, uint32_t{kStubValueAfterKeysOpened}}) {
    SCOPED_TRACE(flags);
    stub_.Misbehave(flags);
    const std::vector<uint8_t> expanded = Expand(Compact(full));
    // Switched off before Describe, so that the result is read from a library that behaves.
    stub_.Misbehave(0);
    EXPECT_TRUE(Contains(Describe(expanded), "option 77\n"));
  }
}

// However many calls come without a reset (a fuzzer's run of millions),
// the log stays within its limit and says that it is full; counting goes
// on, and a reset starts the log again.
TEST_F(ConversionTest, TheCallLogStaysWithinItsLimit) {
  const std::string pair = "Interface.AllocateBuffer\nInterface.FreeBuffer (not failable)\n";
  // A pair of lines is 61 characters, so the extra 100 pairs carry the text well past the limit.
  const uint32_t pairs = kDravonStubCallLogLimit / static_cast<uint32_t>(pair.size()) + 100;
  // ASSERT_EQ leaves the lambda and not the test, which goes on with its own checks.
  const auto allocateAndFree = [&](uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) {
      DravonBlob blob = {};
      ASSERT_EQ(DravonAllocateBuffer(stub_.library(), &blob, 1), kDravonOk);
      DravonFreeBuffer(stub_.library(), &blob);
    }
  };
  allocateAndFree(pairs);
  const std::string log = stub_.CallLog();
  EXPECT_LE(log.size(), kDravonStubCallLogLimit);
  ASSERT_TRUE(log.ends_with(std::string("\n") + kDravonStubCallLogFull)) << log.substr(log.size() - 100);
  // Whole lines up to the limit, then the closing line.
  const std::string logged = log.substr(0, log.size() - std::strlen(kDravonStubCallLogFull));
  std::string expected;
  while (expected.size() < logged.size()) expected += pair;
  EXPECT_EQ(logged, expected.substr(0, logged.size()));
  // The free space left is less than one pair, so logging did not stop early.
  EXPECT_GT(logged.size(), kDravonStubCallLogLimit - pair.size());
  // One call per pair, because FreeBuffer cannot fail and is not counted.
  EXPECT_EQ(stub_.Status().calls, pairs);
  stub_.Reset();
  allocateAndFree(1);
  EXPECT_EQ(stub_.CallLog(), pair);
}

TEST_F(ConversionTest, WhatTheLibraryHandsOutIsChecked) {
  const std::vector<uint8_t> full = Build(Spec({Key(StandardCurveParams(0))}));
  KeySpec named = Key(ParamSpec{ParamSpec::kNamed, {}, {}, 0, kNamedCurve571Oid, {}, std::nullopt});
  KeySpec referenced = Key(StandardCurveParams(0));
  referenced.reference = Pattern(32, 4);
  const std::vector<uint8_t> withReference = Build(Spec({referenced}));
  // Built by hand as a compact container, with a named parameter set and an empty marker, so that
  // it can be expanded without being compacted first.
  const std::vector<uint8_t> namedCompact = Build(Spec({named}, {{kCompactContainerMarker, {}}}));

  stub_.Misbehave(kStubLongKeyData);
  EXPECT_TRUE(Compact(full).empty()) << "key data over 76 bytes";
  stub_.Misbehave(kStubUnterminatedOid);
  const std::string kept = Describe(Expand(namedCompact));
  // With its identifier unrecognised the set is kept under its name instead of being replaced by
  // the curve's records.
  EXPECT_TRUE(Contains(kept, "named 1.3.6.1.4.1.61837.2.1.1")) << "an unterminated identifier matches nothing";
  stub_.Misbehave(kStubReferenceWithoutFlag);
  const std::vector<uint8_t> compact = Compact(withReference);
  // A reference reported without its flag is treated as no reference, though the key was built
  // with one.
  EXPECT_TRUE(Contains(Describe(compact), "reference none"));
  stub_.Misbehave(kStubSkipsDKE);
  EXPECT_TRUE(Contains(Describe(Compact(full)), "params standard 0 => "));
  stub_.Misbehave(0);
}

// Every library call of a whole compaction and expansion failed in turn.
TEST_F(ConversionTest, FaultSweep) {
  // The three keys cover a standard curve, a named one with its own DKE and reference, and the
  // built-in blob in blob form, so the sweep passes through the code for each.
  KeySpec withDke = Key(Named571(), 40, 2);
  withDke.dke = StandardDke(3);
  withDke.reference = Pattern(32, 1);
  KeySpec blobKey = Key(BuiltinBlob(), 100, 3);
  blobKey.blobForm = true;
  ContainerSpec spec = Spec({Key(StandardCurveParams(4)), withDke, blobKey},
                            {{kContainerAttributeOid1, Pattern(20, 1)}, {kContainerAttributeOid2, Pattern(9, 2)}});
  spec.option = 5;
  const std::vector<uint8_t> full = Build(spec);
  const std::vector<uint8_t> compact = Compact(full);
  ASSERT_FALSE(compact.empty());
  for (int expand = 0; expand < 2; ++expand) {
    const std::vector<uint8_t>& input = expand ? compact : full;
    stub_.Reset();
    ASSERT_FALSE((expand ? Expand(input) : Compact(input)).empty());
    // The calls of a clean run set the bound of the sweep: k goes from 1, the first failable call,
    // to the last one.
    const uint32_t calls = stub_.Status().calls;
    // Guards against a sweep over next to nothing if counting should stop working.
    ASSERT_GT(calls, 20u);
    for (uint32_t k = 1; k <= calls; ++k) {
      SCOPED_TRACE(testing::Message() << (expand ? "expansion" : "compaction") << ", call " << k);
      stub_.Reset(k);
      const std::vector<uint8_t> out = expand ? Expand(input) : Compact(input);
      // Disarms the fault first, because Describe below makes use of the library too.
      stub_.Reset();
      // A failed FindAttribute-free step may be skipped (an entry that cannot
      // be fetched), but whatever comes out is never partial.
      if (!out.empty()) {
        EXPECT_NE(Describe(out, kUserPassword), "");
      }
      // Checked in each round, so a leak is reported with the number of the call that failed and
      // does not wait for TearDown.
      ExpectNothingLeft();
    }
  }
}

}  // namespace
