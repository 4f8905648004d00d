// Pipe evaluation: grouping of commands, static, index, isnull, the dispatch by kind and the
// errors list.
#include <gtest/gtest.h>

#include <limits>

#include "pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::PipeCase;
using testing::run;

// Runs one pipe against the text expected of it, through the single TEST_P below. The text names
// the kind before the value, so int64 42 and string 42 are different outcomes, and a failure reads
// as "error: " and its message. The suites on this fixture pass no dataset and so start from an
// empty map. EveryKind further down repeats the scheme over a filled map, and the plain tests
// after it check what such text cannot show: the errors list, shared pointers and moves.
class EmptyDataset : public ::testing::TestWithParam<PipeCase> {};

TEST_P(EmptyDataset, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe), GetParam().expected);
}

// In the last case the doubled and trailing bars leave just two commands: static:a makes a string,
// and isnull then answers false for it.
INSTANTIATE_TEST_SUITE_P(Grouping, EmptyDataset,
                         ::testing::Values(
                             // No commands: the result is the dataset itself.
                             PipeCase{"", "anymap map[]"}, PipeCase{" \t\n", "anymap map[]"},
                             PipeCase{"|", "anymap map[]"}, PipeCase{"||:|", "anymap map[]"},
                             PipeCase{":", "anymap map[]"},
                             // `:` anywhere has no effect; empty commands are skipped.
                             PipeCase{": static : a", "string a"}, PipeCase{"static a", "string a"},
                             PipeCase{"| static:a || isnull |", "bool false"}));

// The spelling of the argument decides the kind of the result: a bare 42 is an int64, 4.5 and 1e3
// are floats, and a quoted "42" stays a string. Words split by a space are joined without it, and
// the joined text is not read as a number again, so `1 2` gives the string 12. In the last case
// static ignores the x it receives and puts 7 in its place.
INSTANTIATE_TEST_SUITE_P(
    Static, EmptyDataset,
    ::testing::Values(PipeCase{"static:AtEst", "string AtEst"}, PipeCase{"static:42", "int64 42"},
                      PipeCase{"static:4.5", "float64 4.5"}, PipeCase{"static:1e3", "float64 1000"},
                      PipeCase{R"(static:"a b")", "string a b"},
                      PipeCase{R"(static:"say \"hi\"")", "string say \"hi\""},
                      PipeCase{R"(static:"42")", "string 42"}, PipeCase{"static:a b", "string ab"},
                      PipeCase{"static:a,b", "string a,b"}, PipeCase{"static", "string "},
                      PipeCase{"static:-5", "string -5"},  // `-` is a command word
                      PipeCase{"static:md5", "string md5"}, PipeCase{"static:1 2", "string 12"},
                      PipeCase{"static:x | static:7", "int64 7"}));

// A missed lookup gives nil rather than an error, which is why isnull can answer true for it. A
// false from an earlier isnull is a value and not nil, so the second isnull answers false, and so
// it does for the empty string that a bare static makes. Surplus arguments have no effect.
INSTANTIATE_TEST_SUITE_P(IsNull, EmptyDataset,
                         ::testing::Values(PipeCase{"isnull", "bool false"},
                                           PipeCase{"isnil", "bool false"},
                                           PipeCase{"index:missing | isnull", "bool true"},
                                           PipeCase{"isnull | isnull", "bool false"},
                                           PipeCase{"static | isnull:x", "bool false"}));

// index takes exactly one argument and needs a container to look in. In `index:a | index:b` the
// first lookup misses and passes nil on, and it is the second that fails on that nil. The bare
// word address is refused here, while the same word in quotes finds its key in the Index suite of
// EveryKind.
INSTANTIATE_TEST_SUITE_P(
    IndexErrors, EmptyDataset,
    ::testing::Values(PipeCase{"index", "error: invalid index command"},
                      PipeCase{"index:a:b", "error: invalid index command"},
                      PipeCase{"index:address", "error: invalid index command"},
                      PipeCase{"index:a | index:b", "error: invalid index command"},
                      PipeCase{"static:x | index:0", "error: invalid index command"},
                      PipeCase{"static:7 | index:0", "error: invalid index command"},
                      PipeCase{"index:missing", "nil <nil>"}));

// The rejection of a command by each kind's handler, reached through the dispatch.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, EmptyDataset,
    ::testing::Values(
        PipeCase{"foo", "error: foo is not a valid command for value of type map"},
        PipeCase{"join", "error: join is not a valid command for value of type map"},
        PipeCase{"static:abc | join",
                 "error: join is not a valid command for value of type string (abc)"},
        PipeCase{"static:5 | TOUPPER",
                 "error: TOUPPER is not a valid command for value of type integer (5)"},
        PipeCase{"static:2.5 | modulo:2",
                 "error: modulo is not a valid command for value of type float (2.5)"},
        PipeCase{"isnull | 7", "error: 7 is not a valid command for value of type boolean (false)"},
        PipeCase{"index:x | join", "error: join is not a valid command for value of type nil"}));

// A dataset with one value of every kind.
AnyMap everyKind() {
  // Some members are here for their keys. The integer key 1 must stay out of reach of index:1,
  // which looks up a string, and the key nil is present but holds a nil value. Many cases below
  // spell out these contents, so a changed value or list length changes their expected text.
  return AnyMap{
      {"s", "text"},
      {"i", Value::Int(-3)},
      {"u8", Value::Uint8(200)},
      {"umax", Value::Uint64(std::numeric_limits<std::uint64_t>::max())},
      {"f32", Value::Float32(0.1f)},
      {"b", true},
      {"nil", nullptr},
      {"list", List{Value::Int64(1), nullptr, "x"}},
      {"items", Strings{"x", "y"}},
      {"map", Map{{"k", "v"}, {"n", nullptr}}},
      {"any", AnyMap{{"k", "w"}, {Value::Int(1), "one"}}},
      {"other", Value::Other(std::string("opaque"))},
      {Value::Int(1), "integer key"},
      {"address", "found"},
  };
}

// A fixture of its own, so that the same kind of case runs over everyKind(). The map is built anew
// for each case, so no case can affect another. Suite names need to be unique only within a
// fixture, which lets Dispatch appear under both.
class EveryKind : public ::testing::TestWithParam<PipeCase> {};

TEST_P(EveryKind, Evaluates) {
  EXPECT_EQ(run(GetParam().pipe, everyKind()), GetParam().expected);
}

// For a list the argument is parsed as a position counted from 0. With the two items x and y, "+1"
// gives y, while 2 and "-1" parse but lie outside and give nil. Text that is no integer, or one
// too large, is an error instead, and a following isnull does not turn that error into a bool.
INSTANTIATE_TEST_SUITE_P(
    Index, EveryKind,
    ::testing::Values(
        PipeCase{"index:s", "string text"}, PipeCase{"dataset:s", "string text"},
        PipeCase{R"(index:"address")", "string found"},
        PipeCase{"index:1", "nil <nil>"},  // the key looked up is the string 1
        PipeCase{"index:nil", "nil <nil>"}, PipeCase{"index:nil | isnull", "bool true"},
        PipeCase{"index:map | index:k", "string v"}, PipeCase{"index:map | index:n", "nil <nil>"},
        PipeCase{"index:any | index:k", "string w"}, PipeCase{"index:any | index:1", "nil <nil>"},
        PipeCase{"index:items | index:1", "string y"},
        PipeCase{"index:items | index:0", "string x"},
        PipeCase{"index:items | index:2", "nil <nil>"},
        PipeCase{R"(index:items | index:"-1")", "nil <nil>"},
        PipeCase{R"(index:items | index:"+1")", "string y"},
        PipeCase{"index:items | index:z", R"(error: parsing integer "z": invalid syntax)"},
        PipeCase{"index:items | index:99999999999999999999",
                 R"(error: parsing integer "99999999999999999999": value out of range)"},
        PipeCase{"index:list | index:0", "int64 1"}, PipeCase{"index:list | index:1", "nil <nil>"},
        PipeCase{"index:list | index:2", "string x"},
        PipeCase{"index:list | index:1.5", R"(error: parsing integer "1.5": invalid syntax)"},
        PipeCase{"index:list | index:s | isnull", R"(error: parsing integer "s": invalid syntax)"},
        PipeCase{"index:b | index:0", "error: invalid index command"},
        PipeCase{"index:other | index:0", "error: invalid index command"}));

// The numbers in these messages are converted first: the largest uint64 is shown as a signed
// 64-bit integer, hence -1, and the float32 0.1 is widened to a double, hence 0.10000000149011612.
// A quoted command keeps its quotes in the message.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, EveryKind,
    ::testing::Values(
        PipeCase{"index:u8 | foo",
                 "error: foo is not a valid command for value of type integer (200)"},
        PipeCase{"index:umax | foo",
                 "error: foo is not a valid command for value of type integer (-1)"},
        PipeCase{"index:f32 | foo",
                 "error: foo is not a valid command for value of type float (0.10000000149011612)"},
        PipeCase{"index:b | foo",
                 "error: foo is not a valid command for value of type boolean (true)"},
        PipeCase{"index:map | foo", "error: foo is not a valid command for value of type map"},
        PipeCase{"index:list | toupper", "error: toupper is not a valid command for string"},
        PipeCase{R"(index:list | "x")", "error: \"x\" is not a valid command for string"},
        PipeCase{"index:items | toupper", "error: invalid type"},
        PipeCase{"index:other | toupper", "error: invalid type"},
        // The evaluator's own commands serve every kind.
        PipeCase{"index:items | isnull", "bool false"},
        PipeCase{"index:other | static:1", "int64 1"}));

// The errors list belongs to the Transformer and not to one call: a later Transform adds to it and
// does not clear it, even when that call succeeds.
TEST(Transformer, FailedLookupsAccumulateAcrossCallsAndSurviveErrors) {
  Transformer t = NewTransformer();
  EXPECT_EQ(describe(t.Transform("index:missing | isnull")), "bool true");
  ASSERT_EQ(t.errors().size(), 1u);
  EXPECT_EQ(t.errors()[0].message, "index not found: missing");
  // The lookup of a misses and is recorded before index:b is rejected. The rejection comes back in
  // the Result and adds no entry, so the list grows from one to two and not to three.
  EXPECT_EQ(describe(t.Transform("index:a | index:b")), "error: invalid index command");
  ASSERT_EQ(t.errors().size(), 2u);
  EXPECT_EQ(t.errors()[1].message, "index not found: a");
  EXPECT_EQ(describe(t.Transform("static:x")), "string x");
  EXPECT_EQ(t.errors().size(), 2u);
}

// Position 1 exists in the list but holds nil, and "007" parses as position 7, past the three
// elements. Both count as not found, and the message keeps the argument as it was written, 007 and
// not 7.
TEST(Transformer, AListElementThatIsNilOrOutsideIsRecordedWithTheIndexText) {
  Transformer t = NewTransformer(everyKind());
  EXPECT_EQ(describe(t.Transform("index:list | index:1")), "nil <nil>");
  EXPECT_EQ(describe(t.Transform(R"(index:list | index:"007")")), "nil <nil>");
  ASSERT_EQ(t.errors().size(), 2u);
  EXPECT_EQ(t.errors()[0].message, "index not found: 1");
  EXPECT_EQ(t.errors()[1].message, "index not found: 007");
}

// The string x made before the failing command is not handed out as a partial result.
TEST(Transformer, AnErrorGivesANilValue) {
  Transformer t = NewTransformer();
  const Result r = t.Transform("static:x | join");
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.value().isNil());
}

TEST(Transformer, IndexHandsOutTheDatasetsOwnContainers) {
  auto dataset = std::make_shared<const AnyMap>(everyKind());
  Transformer t = NewTransformer(dataset);
  const Result r = t.Transform("index:list");
  ASSERT_TRUE(r.ok());
  // Pointers are compared because a deep copy would have equal contents and pass a comparison by
  // value.
  EXPECT_EQ(r.value().listPtr(), dataset->find(Value("list"))->second.listPtr());
  // The dataset itself is the result of an empty pipe, not a copy.
  EXPECT_EQ(t.Transform("").value().anyMapPtr(), dataset);
}

TEST(Transformer, AMapWithStringKeysIsADatasetSharedAsItIs) {
  // A Map has plain string keys, unlike the AnyMap used so far. The braced 1 and 2 are of kind
  // int, so index:1 on the list describes as int 2 and not int64 2.
  const auto shared = std::make_shared<const Map>(Map{{"name", "AtEst"}, {"n", List{1, 2}}});
  Transformer t = NewTransformer(shared);
  EXPECT_EQ(describe(t.Transform("index:name | strtolower | prefix:b")), "string batest");
  EXPECT_EQ(describe(t.Transform("index:n | index:1")), "int 2");
  EXPECT_EQ(t.Transform("").value().mapPtr(), shared);
  EXPECT_EQ(t.Transform("index:n").value().listPtr(), shared->at("n").listPtr());
  EXPECT_EQ(describe(t.Transform("index:missing")), "nil <nil>");
  ASSERT_EQ(t.errors().size(), 1u);
  EXPECT_EQ(t.errors()[0].message, "index not found: missing");

  // What fromjson makes of an object is a dataset as it is, moved in or shared.
  Result parsed = NewTransformer().Transform(R"(static:"{\"k\":\"v\"}" | fromjson)");
  // The object must have come out as a Map, since the next line hands its mapPtr() over as a
  // dataset.
  ASSERT_TRUE(parsed.ok() && parsed.value().isMap());
  EXPECT_EQ(describe(NewTransformer(parsed.value().mapPtr()).Transform("index:k")), "string v");
  Map owned{{"k", "w"}};
  // The temporary Transformer lives until the end of the statement, long enough for describe to
  // read the result.
  EXPECT_EQ(describe(NewTransformer(std::move(owned)).Transform("index:k")), "string w");

  // A null map, like no dataset, is an empty map with keys of any kind.
  EXPECT_EQ(describe(NewTransformer(std::shared_ptr<const Map>()).Transform("")), "anymap map[]");
  EXPECT_EQ(describe(NewTransformer(nullptr).Transform("")), "anymap map[]");
  // A braced list of members stays a map with keys of any kind.
  EXPECT_TRUE(NewTransformer({{Value(1), "one"}}).dataset().isAnyMap());
}

// Moving hands the dataset and the errors over; the one moved from is as a new Transformer over
// no dataset.
TEST(Transformer, AMovedFromTransformerIsOverAnEmptyMap) {
  // The failed lookup of gone puts an entry in the errors list before the move, so that both the
  // dataset and the list have something to hand over.
  Transformer from = NewTransformer(AnyMap{{"k", "v"}});
  EXPECT_EQ(describe(from.Transform("index:gone")), "nil <nil>");
  Transformer to = std::move(from);
  Transformer assigned = NewTransformer();
  // The first move went through the constructor and this one goes through assignment, onto a
  // Transformer that already has an empty dataset.
  assigned = std::move(to);
  // Both sources must still be usable. The key k has left with the dataset, so looking it up
  // misses, and the single entry afterwards is that miss alone.
  for (Transformer* moved : {&from, &to}) {
    EXPECT_TRUE(moved->dataset().isAnyMap());
    EXPECT_TRUE(moved->errors().empty());
    EXPECT_EQ(describe(moved->Transform("")), "anymap map[]");
    EXPECT_EQ(describe(moved->Transform("index:k")), "nil <nil>");
    ASSERT_EQ(moved->errors().size(), 1u);
  }
  // After two moves the key is still found, and the one entry is the miss recorded before the
  // first move. The misses of the two sources in the loop have not reached this list.
  EXPECT_EQ(describe(assigned.Transform("index:k")), "string v");
  ASSERT_EQ(assigned.errors().size(), 1u);
  EXPECT_EQ(assigned.errors()[0].message, "index not found: gone");
}

TEST(Transformer, ManyTransformersShareOneDataset) {
  auto dataset = std::make_shared<const AnyMap>(everyKind());
  // This has to be a copy of the dataset and not a second everyKind(): two Value::Other made
  // separately are unequal even with the same content, so the comparison at the end would fail.
  const AnyMap before = *dataset;
  for (int i = 0; i < 3; ++i) {
    Transformer t = NewTransformer(dataset);
    EXPECT_EQ(describe(t.Transform("index:s")), "string text");
  }
  EXPECT_EQ(*dataset, before);
}

// The string x is not nil, so the first isnull gives false, and so does each later one. The length
// is the point: an evaluator that went one call deeper for each command could run out of stack
// here.
TEST(Transformer, PipesOfManyCommandsEvaluate) {
  std::string pipe = "static:x";
  for (int i = 0; i < 100000; ++i) pipe += " | isnull";
  EXPECT_EQ(run(pipe), "bool false");
}

}  // namespace
}  // namespace pipette::data
