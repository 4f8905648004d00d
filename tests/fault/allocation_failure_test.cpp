// Every allocation of an operation fails once, in turn: the first, the second, the third, ...
// until the operation runs to its end without reaching the failure. Each run must give exactly
// the result of a run that nothing hindered, or fail with "out of memory"; it must leave nothing
// allocated; and the next run, unhindered, on the same objects (a shared compiled pipe, a command
// set) must give the right result again. alloc_hook.hpp says which allocations are covered.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lines/record_evaluator.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_records.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/fault/alloc_hook.hpp"

namespace pipette {
namespace {

using data::AnyMap;
using data::Value;

constexpr std::string_view kDriverPipe = "static:AtEst | strtolower | strtoupper | prefix:b | md5";

std::string describe(const data::Result& r) {
  if (!r.ok()) return "error: " + std::string(r.message());
  return std::string(data::to_string(r.value().kind())) + " " + data::to_string(r.value());
}

std::string describe(const data::Evaluation& e) {
  std::string out = describe(e.result);
  for (const data::Diagnostic& w : e.warnings) out += "; warning: " + w.message;
  return out;
}

std::string describe(const data::Compilation& c) {
  std::string out = c.ok() ? "compiled" : "refused";
  for (const data::Diagnostic& d : c.diagnostics) out += "; " + d.message;
  return out;
}

// Whether an outcome is a failure for want of memory: its message says so, or, for a compilation
// that could not even make its message, it is refused without any.
bool outOfMemory(std::string_view outcome) {
  return outcome.find("out of memory") != std::string_view::npos || outcome == "refused";
}

// Makes allocations fail from now on as the run requires (nothing for an unhindered run).
using Arm = std::function<void()>;

// One operation: prepares what the caller would have made beforehand, arms, runs while
// allocations may fail, and returns its outcome, described once they cannot.
struct Operation {
  std::string name;
  std::function<std::string(const Arm&)> run;
};

// Whether an outcome is the error of an exception that the library did not expect, or of the
// injected one where it is reported as a fault of what it was doing (a JSON text that could not
// be read).
bool unexpectedException(std::string_view outcome) {
  return outcome.find("unexpected exception: injected failure") != std::string_view::npos ||
         outcome.find("injected failure") != std::string_view::npos;
}

// The number of allocations `operation` makes (its sites), checking each as described above: the
// allocation fails once, or with `persistent` every allocation from it on. With `other`, the
// failing allocation throws another exception than std::bad_alloc, and its error is accepted too.
std::uint64_t checkEveryAllocation(const Operation& operation, bool persistent,
                                   bool other = false) {
  SCOPED_TRACE(operation.name + (persistent ? " (every allocation from the one on)" : "") +
               (other ? " (another exception)" : ""));
  const Arm unhindered = [] {};
  // Unhindered twice: whatever is made once per thread or process exists from now on.
  const std::string expected = operation.run(unhindered);
  EXPECT_EQ(operation.run(unhindered), expected);
  EXPECT_FALSE(outOfMemory(expected)) << expected;
  for (std::uint64_t n = 0;; ++n) {
    std::string got;
    got.reserve(256);
    const std::int64_t before = testing::liveAllocations();
    const Arm arm = [n, persistent] { testing::failAfter(n, persistent); };
    bool threw = false;
    testing::throwOtherThanBadAlloc(other);
    try {
      got = operation.run(arm);
    } catch (...) {
      threw = true;
    }
    const bool reached = testing::disarm();
    testing::throwOtherThanBadAlloc(false);
    const std::int64_t after = testing::liveAllocations();  // before any message of a failure
    EXPECT_FALSE(threw) << "an exception escaped when allocation " << n << " failed";
    EXPECT_TRUE(got == expected || outOfMemory(got) || (other && unexpectedException(got)))
        << "allocation " << n << " failed: " << got << "\n  instead of: " << expected;
    // A cache may be dropped (and made again by the next run), but nothing may stay behind.
    EXPECT_LE(after, before) << "left allocated after allocation " << n;
    EXPECT_EQ(operation.run(unhindered), expected) << "the run after allocation " << n << " failed";
    if (!reached || ::testing::Test::HasFailure()) return n;
  }
}

// An evaluation's result, described after the allocations are disarmed.
template <class Make>
std::function<std::string(const Arm&)> described(Make make) {
  return [make](const Arm& arm) {
    arm();
    auto outcome = make();
    testing::disarm();
    return describe(outcome);
  };
}

const std::shared_ptr<const AnyMap>& dataset() {
  static const auto* const data =
      new std::shared_ptr<const AnyMap>(std::make_shared<const AnyMap>(AnyMap{
          {"name", "AtEst"},
          {"n", 41},
          {"list", data::List{1, "x", nullptr}},
          {"map", data::Map{{"k", data::List{1, "two", data::Map{{"x", 1.5}}}}, {"s", "a\"b"}}}}));
  return *data;
}

// One record of the lines mode through `program`: its output and messages as one text.
std::string runRecord(const cli::LinesProgram& program, const Arm& arm) {
  std::string out;
  std::vector<cli::RecordMessage> messages;
  // The line reader leaves padding after every line, which the record parser may read.
  static const std::string padded = std::string(R"({"name":"AtEst"})") + std::string(64, ' ');
  cli::Line line;
  line.text = std::string_view(padded).substr(0, padded.size() - 64);
  arm();
  cli::RecordEvaluator evaluator(program);
  cli::LinesCounts counts;
  evaluator.run({{}, 7}, line, out, messages, counts);
  testing::disarm();
  if (evaluator.lost()) return "out of memory: nothing could be reported";
  if (evaluator.lineUnchanged()) out.append(line.text).push_back('\n');
  for (const cli::RecordMessage& m : messages) out += m.text;
  return out;
}

std::vector<Operation> operations() {
  static const data::Pipe driver = *data::Compile(kDriverPipe).pipe;
  static const data::Commands commands = [] {
    data::Commands set;
    (void)set.Define({.words = {"shout"},
                      .kinds = data::Kinds::String(),
                      .arguments = {{"MARK", data::ArgKind::Text, true}},
                      .function = [](const Value& v, std::span<const Value> args) -> data::Result {
                        std::string out(v.asString());
                        out += args.empty() ? "!" : args[0].asString();
                        return Value(std::move(out));
                      }});
    return set;
  }();
  static const data::Pipe user =
      *data::Compile("index:name | shout:\"?\" | toupper", commands).pipe;

  std::vector<Operation> list = {
      {"Transform of the driver's pipe", described([] {
         data::Transformer t = data::NewTransformer(dataset());
         return t.Transform(kDriverPipe);
       })},
      {"a shared compiled driver pipe", described([] { return driver.Evaluate(); })},
      {"Compile of the driver's pipe", described([] { return data::Compile(kDriverPipe); })},
      {"Compile of a pipe with diagnostics", described([] {
         return data::Compile("static:a | strtolowr | index:address | add:-3 | strpad:2:x:lft");
       })},
      {"a failed lookup and an error", described([] {
         data::Transformer t = data::NewTransformer(dataset());
         return t.Transform("index:missing | index:list | index:2 | toupper");
       })},
      {"fromjson of a nested document", described([] {
         return data::parseJSON(R"({"a":[1,2.5,{"b":[true,null,"\u00e9"]}],"c":{"d":{}}})");
       })},
      {"tojson of a map", described([] {
         data::Transformer t = data::NewTransformer(dataset());
         return t.Transform("index:map | tojson");
       })},
      {"a dataset read", described([] {
         return data::parseJSONDataset(R"({"name":"AtEst","n":7,"tags":["a","b"]})");
       })},
      {"a record read by the fast reader", described([] {
         data::RecordReader reader;
         return reader.Read(R"({"name":"AtEst","n":[1,{"m":2}]})");
       })},
      {"a member read by the fast reader",
       [](const Arm& arm) {
         data::RecordReader reader;
         bool found = false;
         arm();
         const data::Result member =
             reader.Member(R"({"name":"a name too long for a short string","n":1})", "name", found);
         testing::disarm();
         // A member that could not be made is not found.
         if (!member.ok() && found) return std::string("an error, yet found");
         return describe(member) + (found ? "" : " (not found)");
       }},
      {"a command of a caller's set", described([] {
         static const Value* const data = new Value(dataset());
         return user.Evaluate(*data);
       })},
      {"a caller's command defined",
       [](const Arm& arm) {
         data::Commands set = commands;
         data::CommandDefinition definition{
             .words = {"again"},
             .function = [](const Value& v, std::span<const Value>) -> data::Result { return v; }};
         arm();
         data::Result outcome = set.Define(std::move(definition));
         if (outcome.ok()) {
           data::Compilation c = data::Compile("static:x | again | shout", set);
           if (c.ok()) {
             outcome = c.pipe->Evaluate().result;
           } else {  // refused; without a message only when even that could not be made
             outcome = data::Error{c.diagnostics.empty() ? "out of memory"
                                                         : c.diagnostics.front().message};
           }
         }
         testing::disarm();
         return describe(outcome);
       }},
      {"a record of the lines mode",
       [](const Arm& arm) {
         static const cli::LinesProgram program = [] {
           cli::LinesProgram p;
           p.pipe = cli::LinesPipe{&driver, std::string(kDriverPipe), ""};
           return p;
         }();
         return runRecord(program, arm);
       }},
      {"a record of the lines mode with --where and --set",
       [](const Arm& arm) {
         static const data::Pipe where = *data::Compile("index:name | empty | not").pipe;
         static const cli::LinesProgram program = [] {
           cli::LinesProgram p;
           p.where.push_back(cli::LinesPipe{&where, "", "--where"});
           p.set.push_back(
               cli::SetField{cli::LinesPipe{&driver, std::string(kDriverPipe), "--set h"}, [] {
                               cli::SetPath path;
                               std::string error;
                               (void)cli::parseSetPath("h", path, error);
                               return path;
                             }()});
           return p;
         }();
         return runRecord(program, arm);
       }},
      // With --set alone a record always keeps its line: set, or unchanged when the --set fails.
      {"a record of the lines mode with --set",
       [](const Arm& arm) {
         static const cli::LinesProgram program = [] {
           cli::LinesProgram p;
           p.set.push_back(
               cli::SetField{cli::LinesPipe{&driver, std::string(kDriverPipe), "--set h"}, [] {
                               cli::SetPath path;
                               std::string error;
                               (void)cli::parseSetPath("h", path, error);
                               return path;
                             }()});
           return p;
         }();
         const std::string got = runRecord(program, arm);
         const bool kept = got.starts_with(R"({"name":"AtEst"}
)") || got.starts_with(R"({"name":"AtEst","h":")") ||
                           got == "out of memory: nothing could be reported";
         return kept ? got : "the record's line was lost";
       }},
  };
  // Each command family on a short input, through Transform.
  for (const std::string_view pipe : {
           "static:\"h\xc3\xa9llo w\xc3\xb6rld\" | toupper | ucwords | reverse | tolower",
           "static:\"  ab  \" | trim | prefix:x | suffix:y | length | tostring",
           "static:\"a,b,c\" | replace:\",\":\";\" | split:\";\" | index:1",
           "static:ab | strpad:6:\"-\":both | strrepeat:3 | substr:2:9 | wordwrap:4",
           "static:\"42\" | tointeger | tostring | tofloat | tobool | tojson",
           "static:\"[1,{\\\"a\\\":2}]\" | fromjson | index:1 | tojson",
           "static:\"a b&<c>\" | urlencode | urldecode | htmlspecialchars | html_entity_decode",
           "static:\"<b>x</b>\" | plaintext | base64encode | base64decode | rawurlencode",
           "static:abc | md5 | sha1 | sha256",
           "static:7 | add:5 | multiply:3 | divide:2 | modulo:4 | char | equals:\"\\u0003\"",
           "static:2.5 | round | floor | ceil | add:1.5 | tostring | tojson",
           "isnull | not | tojson | fromjson | equals:true:yes:no",
           // More tokens than the token pool's first block: the scan goes to the pool again.
           "static:ab | toupper | tolower | toupper | tolower | toupper | tolower | trim | length",
       }) {
    list.push_back({"the pipe " + std::string(pipe), described([pipe] {
                      data::Transformer t = data::NewTransformer(dataset());
                      return t.Transform(pipe);
                    })});
  }
  return list;
}

TEST(AllocationFailure, EveryAllocationOfEveryOperationFailsCleanly) {
  ASSERT_TRUE(testing::cryptoAllocationsHooked());
  // libcrypto keeps a queue of errors per thread, made at the first error and kept until the
  // thread ends: it is made here, before anything is counted.
  // (Raised by hand: a fetch from the default context would read the host's configuration.)
  ERR_raise(ERR_LIB_USER, ERR_R_INTERNAL_ERROR);
  ERR_clear_error();
  std::string sites;
  for (const Operation& operation : operations()) {
    const std::uint64_t n = checkEveryAllocation(operation, false);
    EXPECT_EQ(checkEveryAllocation(operation, true), n);
    sites += "  " + std::to_string(n) + "  " + operation.name + "\n";
    if (HasFailure()) break;
  }
  std::printf("allocation sites per operation:\n%s", sites.c_str());
}

// An exception other than std::bad_alloc from anything that the library calls (here, from each
// allocation in turn) is an error value of the entry point too, never std::terminate from a
// noexcept one: the lexer and the libraries it calls throw nothing else today, but a caller's
// code, or a dependency's, may.
TEST(AllocationFailure, AnotherExceptionInsideIsAnErrorToo) {
  ERR_raise(ERR_LIB_USER, ERR_R_INTERNAL_ERROR);
  ERR_clear_error();
  for (const Operation& operation : operations()) {
    // The tool's record evaluation has rules of its own for what it cannot report.
    if (operation.name.starts_with("a record of the lines mode")) continue;
    (void)checkEveryAllocation(operation, false, true);
    if (HasFailure()) break;
  }
}

// The first digest of a process sets libcrypto up; each allocation of that fails in turn, each
// time in a new process of this program (the set-up is done once per process), which runs only
// FirstDigestInThisProcess. The digest then comes out right, or fails with a message, and the
// process does not crash; a set-up that failed is tried again, so the next digest is right.
constexpr const char* kFirstDigestAt = "PIPETTE_FAULT_FIRST_DIGEST_AT";

TEST(AllocationFailure, FirstDigestInThisProcess) {
  const char* at = std::getenv(kFirstDigestAt);
  if (at == nullptr) GTEST_SKIP() << "run by TheFirstDigestOfAProcess in a process of its own";
  testing::failAfter(std::strtoull(at, nullptr, 10));
  data::Transformer t = data::NewTransformer();
  const data::Result first = t.Transform("static:abc | md5");
  const bool reached = testing::disarm();
  const data::Result second = t.Transform("static:abc | md5");
  const auto right = [](const data::Result& r) {
    return r.ok() && r.value().asString() == "900150983cd24fb0d6963f7d28e17f72";
  };
  const bool acceptable = right(first) || first.message() == "out of memory" ||
                          first.message() == "md5 digest is not available";
  std::_Exit(acceptable && right(second) ? (reached ? 10 : 11) : 12);
}

// A process of this program that runs FirstDigestInThisProcess with allocation `n` failing.
pid_t startFirstDigest(std::uint64_t n) {
  const std::string at = std::to_string(n);
  const std::string filter = "--gtest_filter=AllocationFailure.FirstDigestInThisProcess";
  char* const argv[] = {const_cast<char*>("pipette_fault_tests"), const_cast<char*>(filter.c_str()),
                        nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::setenv(kFirstDigestAt, at.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    std::_Exit(127);
  }
  return child;
}

TEST(AllocationFailure, TheFirstDigestOfAProcess) {
  // The set-up makes some thousands of allocations: the processes run a batch at a time.
  constexpr std::uint64_t kBatch = 16;
  constexpr std::uint64_t kMost = 50000;
  for (std::uint64_t first = 0; first < kMost; first += kBatch) {
    std::vector<pid_t> children;
    for (std::uint64_t n = first; n < first + kBatch; ++n) children.push_back(startFirstDigest(n));
    bool done = false;
    for (std::uint64_t i = 0; i < kBatch; ++i) {
      ASSERT_GT(children[i], 0);
      int status = 0;
      ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      EXPECT_TRUE(code == 10 || code == 11)
          << "allocation " << first + i << ": exit status " << code;
      if (code == 11 && !done) {
        done = true;
        std::printf("the first digest of a process: %llu allocation sites\n",
                    static_cast<unsigned long long>(first + i));
      }
    }
    if (done || HasFailure()) return;
  }
  FAIL() << "the first digest did not end within " << kMost << " allocations";
}

}  // namespace
}  // namespace pipette
