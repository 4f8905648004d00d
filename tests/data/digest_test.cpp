// Digests: md5, sha1 and sha256 in lower-case hexadecimal.
#include <gtest/gtest.h>

#include <string>

#include "pipe_helpers.hpp"
#include "pipette/data/text/digest.hpp"

namespace pipette::data {
namespace {

using testing::describe;
using testing::run;

// The unquoted `bATEST` reaches md5 as plain text, and its digest is the one in the `bATEST` row
// below, so a literal and a dataset value must hash the same bytes.
TEST(Digest, TheDriversFinalValue) {
  EXPECT_EQ(run("static:bATEST | md5"), "string 4af495c96410505856078f6548d8aed7");
}

struct Row {
  std::string_view input;
  std::string_view md5, sha1, sha256;
};

class DigestVectors : public ::testing::TestWithParam<Row> {};

TEST_P(DigestVectors, MatchThroughThePipe) {
  const Row& row = GetParam();
  // Inputs come from the dataset, so the empty string, a zero byte and an invalid UTF-8 byte need
  // no spelling in pipe syntax. The copy keeps the view's full length, past any zero byte.
  const AnyMap dataset{{"s", std::string(row.input)}};
  EXPECT_EQ(run("index:s | md5", dataset), "string " + std::string(row.md5));
  EXPECT_EQ(run("index:s | sha1", dataset), "string " + std::string(row.sha1));
  // The extra argument must change nothing: the expected digest is that of sha256 alone.
  EXPECT_EQ(run("index:s | sha256:surplus", dataset), "string " + std::string(row.sha256));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DigestVectors,
    ::testing::Values(Row{"", "d41d8cd98f00b204e9800998ecf8427e",
                          "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      Row{"bATEST", "4af495c96410505856078f6548d8aed7",
                          "8f85240759dbc6b4d486aa2152469ab467399513",
                          "f4c72a269b09f6af6cb603b4999befc9139e871422d847b116281b0ed7e80e1f"},
                      Row{"abc", "900150983cd24fb0d6963f7d28e17f72",
                          "a9993e364706816aba3e25717850c26c9cd0d89d",
                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      // Every byte counts, a zero byte and invalid UTF-8 included.
                      Row{std::string_view("a\0\xff", 3), "b400e11f5b771d40145d1dc70b3d7b8c",
                          "afdda83d63fa1a141271f2b89f2d1a822d317c0c",
                          "2d28501a66adef190c7f5b220994e76d5cc30f1eb165a8ca6cab56dfd57092fe"}));

// One million bytes are exactly 15,625 blocks of 64, so SHA-256's padding fills a further block of
// its own. hexDigest is called directly, without a pipe.
TEST(Digest, HashesLongInputsWhole) {
  EXPECT_EQ(describe(hexDigest(DigestAlgorithm::SHA256, std::string(1000000, 'x'))),
            "string 1b977e9f84f1b26b6ed7f68b0498faee2385ea4125bd29adce4a7d9106ba3134");
}

}  // namespace
}  // namespace pipette::data
