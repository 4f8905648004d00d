// --set and --delete by paths into nested members, end to end: the members written into their
// objects, a part that is no object failing the record, paths that overlap refused before any
// record is read, and the same lines whatever -j is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here

const std::string kUsers =
    "{\"id\":1, \"user\":{\"email\":\"Ann@X.org\", \"age\":3.0e1}}\n"
    "{\"id\":2,\"user\":{}}\r\n"
    "{\"id\":3}\n"
    "{\"id\":4,\"user\":\"Lee\"}\n"
    "{\"id\":5,\"user\":{\"email\":\"x@y\"},\"user\":{\"name\":\"Bo\"}}\n";

TEST(NestedSet, WritesIntoTheMembersObject) {
  const std::string message =
      "line 4: --set user.h: error: user is a string, not an object: nothing is set in it\n";
  expectCases({
      // Replaced in place, added last in its object, created where missing; a part that is no
      // object fails the record, which is written unchanged; a part the record has twice is set
      // into the object the reader takes.
      {{"-l", "--set", "user.h=index:id", "--set", "user.email=static:e"},
       kUsers,
       {1,
        "{\"id\":1, \"user\":{\"email\":\"e\", \"age\":3.0e1,\"h\":1}}\n"
        "{\"id\":2,\"user\":{\"h\":2,\"email\":\"e\"}}\r\n"
        "{\"id\":3,\"user\":{\"h\":3,\"email\":\"e\"}}\n"
        "{\"id\":4,\"user\":\"Lee\"}\n"
        "{\"id\":5,\"user\":{\"name\":\"Bo\",\"h\":5,\"email\":\"e\"}}\n",
        message}},
      {{"-l", "--strict-set", "--set", "user.h=index:id"},
       kUsers,
       {1,
        "{\"id\":1, \"user\":{\"email\":\"Ann@X.org\", \"age\":3.0e1,\"h\":1}}\n"
        "{\"id\":2,\"user\":{\"h\":2}}\r\n"
        "{\"id\":3,\"user\":{\"h\":3}}\n"
        "{\"id\":5,\"user\":{\"name\":\"Bo\",\"h\":5}}\n",
        message}},
      // Deep paths created at once; a quoted part is one key, dots and all.
      {{"-l", "--set", "a.b.c=static:x", "--set", "\"a.b\"=static:y"},
       "{}\n{\"a\":{\"b\":{}}}\n",
       ok("{\"a\":{\"b\":{\"c\":\"x\"}},\"a.b\":\"y\"}\n{\"a\":{\"b\":{\"c\":\"x\"}},\"a.b\":\"y\"}"
          "\n")},
      // A '=' inside a quoted part belongs to the key.
      {{"-l", "--set", "\"x=y\".z=static:1"}, "{}\n", ok("{\"x=y\":{\"z\":1}}\n")},
  });
}

TEST(NestedDelete, TakesTheMemberOutOfItsObject) {
  expectCases({
      {{"-l", "--delete", "user.email", "--delete", "user.name.first"},
       kUsers,
       ok("{\"id\":1, \"user\":{\"age\":3.0e1}}\n"
          "{\"id\":2,\"user\":{}}\r\n"
          "{\"id\":3}\n"
          "{\"id\":4,\"user\":\"Lee\"}\n"
          "{\"id\":5,\"user\":{},\"user\":{\"name\":\"Bo\"}}\n")},
      // A member inside one taken out goes with it; a set beside a member taken out.
      {{"-l", "--delete", "user.email", "--delete", "user", "--set", "id2=index:id"},
       kUsers.substr(0, kUsers.find('\n') + 1),
       ok("{\"id\":1,\"id2\":1}\n")},
      {{"-l", "--delete", "user.age", "--set", "user.n=static:1"},
       kUsers.substr(0, kUsers.find('\n') + 1),
       ok("{\"id\":1, \"user\":{\"email\":\"Ann@X.org\",\"n\":1}}\n")},
  });
}

TEST(NestedSet, PathsThatCannotBothHoldAreRefused) {
  const auto usage = [](std::string message) {
    return Outcome{2, "", "pipette: " + message + "\n" + std::string(kHint)};
  };
  expectCases({
      {{"-l", "--set", "a=static:1", "--set", "a.b=static:2"},
       "",
       usage("--set \"a.b\" lies inside --set \"a\"")},
      {{"-l", "--set", "a.b.c=static:1", "--set", "\"a\".b=static:2"},
       "",
       usage("--set \"\\\"a\\\".b\" holds --set \"a.b.c\"")},
      {{"-l", "--set", "a.b=static:1", "--delete", "a"},
       "",
       usage("--delete \"a\" holds --set \"a.b\"")},
      {{"-l", "--delete", "a.b", "--set", "a.\"b\"=static:1"},
       "",
       usage("--delete \"a.b\" names the same member as --set \"a.\\\"b\\\"\"")},
      {{"-l", "--set", "a..b=static:1"},
       "",
       usage("option \"--set\": \"a..b\" is no path: empty part at byte 3")},
      {{"-l", "--delete", "first name"},
       "",
       usage("option \"--delete\": \"first name\" is no path: quote a part holding ' ' at byte 6")},
      {{"-l", "--set", "\"a=static:1"},
       "",
       usage("option \"--set\" needs PATH=PIPE, not \"\\\"a=static:1\"")},
  });
}

TEST(NestedSet, TheSameLinesWhateverTheThreads) {
  std::string many;
  for (int i = 0; i < 20000; ++i) {
    const std::string id = std::to_string(i);
    many += i % 3 == 0   ? "{\"i\":" + id + ", \"u\":{\"e\":\"a" + id + "\",\"x\":{}}}\n"
            : i % 3 == 1 ? "{\"u\":{\"x\":{\"y\":2}}, \"i\":" + id + "}\n"
                         : "{\"i\":" + id + ",\"u\":7}\n";
  }
  const std::vector<std::string> args = {
      "--set", "u.e=index:i", "--set", "u.x.z=static:1", "--delete", "u.x.y", "--missing=quiet"};
  std::vector<std::string> one = {"-l", "-j1"};
  one.insert(one.end(), args.begin(), args.end());
  std::vector<std::string> four = {"-l", "-j4"};
  four.insert(four.end(), args.begin(), args.end());
  const Outcome single = run(one, many);
  EXPECT_EQ(single.out.substr(0, single.out.find('\n')),
            "{\"i\":0, \"u\":{\"e\":0,\"x\":{\"z\":1}}}");
  EXPECT_EQ(run(four, many), single);
}

}  // namespace
