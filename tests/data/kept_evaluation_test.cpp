// Evaluations that keep their strings from one record to the next give what a call of their own
// gives, record after record, and stop allocating for a string result once their buffers have
// grown.
#include "pipette/data/internal/kept_evaluation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/pipe.hpp"
#include "pipette/data/record_reader.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// Records of every outcome, one after another: a string result, a failed lookup, an error, a
// record that cannot be read, a result that is no string.
const std::vector<std::string_view> kRecords = {
    R"({"name":"AtEst","n":1})", R"({"n":2})",       R"({"name":5})",
    R"({"name":"Ab"})",          R"({"name":"x",)",  R"({"name":"  The Quick Brown Fox  "})",
    R"({"name":[1,2]})",         R"({"name":"zz"})",
};

TEST(KeptEvaluation, GivesWhatEachCallOfItsOwnGives) {
  const std::string_view pipes[] = {
      "index:name | strtolower | md5",
      "index:name | trim | toupper | prefix:\"<<<<<<<<<<<<<<<<\" | reverse",
      "index:name | toupper | length",
      "tojson | md5 | toupper",
      "index:n | add:1 | tostring | prefix:n",
      "",
  };
  for (const std::string_view text : pipes) {
    SCOPED_TRACE(text);
    const Compilation compiled = Compile(text);
    ASSERT_TRUE(compiled.ok());
    const Pipe& pipe = *compiled.pipe;
    RecordReader reader;
    Evaluation kept;
    StringRooms rooms;
    for (const std::string_view record : kRecords) {
      SCOPED_TRACE(record);
      evaluateJSONKept(pipe, record, reader, false, kept, rooms);
      const Evaluation own = pipe.EvaluateJSON(record);
      EXPECT_EQ(describe(kept), describe(own));
      EXPECT_EQ(kept.failedOffset, own.failedOffset);
      EXPECT_EQ(kept.exception == nullptr, own.exception == nullptr);
    }
    // Over values, and members, as well.
    const Value dataset = AnyMap{{"name", "Mixed Case Name Long Enough"}, {"n", 3}};
    evaluateKept(pipe, dataset, kept, rooms);
    EXPECT_EQ(describe(kept), describe(pipe.Evaluate(dataset)));
    const Value member("Mixed Case Name Long Enough");
    evaluateMemberKept(pipe, &member, kept, rooms);
    EXPECT_EQ(describe(kept), describe(pipe.EvaluateMember(&member)));
  }
}

// The digest of each record is written into the buffer of a result two records before: two
// buffers serve every record after the second.
TEST(KeptEvaluation, ADigestResultReusesTheBuffersOfTheResultsBefore) {
  const Pipe pipe = *Compile("index:name | strtolower | md5").pipe;
  RecordReader reader;
  Evaluation kept;
  StringRooms rooms;
  std::vector<const char*> buffers;
  for (const std::string_view name : {"a", "b", "c", "d", "e", "f"}) {
    const std::string record = R"({"name":")" + std::string(name) + R"("})";
    evaluateJSONKept(pipe, record, reader, false, kept, rooms);
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept.result.value().asString().size(), 32u);
    buffers.push_back(kept.result.value().asString().data());
  }
  for (std::size_t i = 2; i < buffers.size(); ++i) EXPECT_EQ(buffers[i], buffers[i - 2]) << i;
}

}  // namespace
}  // namespace pipette::data
