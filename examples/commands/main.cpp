// A consumer's own commands: define two, compile a pipe that uses them beside built-in ones,
// evaluate it from several threads at once, and read what compiling says of a misspelled word.
#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"

namespace pd = pipette::data;

// slugify[:SEPARATOR]: ASCII letters (lower-cased) and digits kept, every run of other bytes
// between them one SEPARATOR ("-" when none is given). It keeps no state, so any number of
// threads may call it at once.
pd::Result slugify(const pd::Value& current, std::span<const pd::Value> arguments) {
  const std::string_view separator = arguments.empty() ? "-" : arguments[0].asString();
  std::string slug;
  bool gap = false;
  for (const char c : current.asString()) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (!upper && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) {
      gap = !slug.empty();
      continue;
    }
    if (gap) slug += separator;
    gap = false;
    slug += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return pd::Value(std::move(slug));
}

// kindof: the kind of any value, as a string.
pd::Result kindOf(const pd::Value& current, std::span<const pd::Value> /*arguments*/) {
  return pd::Value(std::string(pd::to_string(current.kind())));
}

int main() {
  pd::Commands commands;
  const pd::Result defined[] = {
      commands.Define({.words = {"slugify", "slug"},
                       .kinds = pd::Kinds::String(),
                       .arguments = {{"SEPARATOR", pd::ArgKind::Text, true, "\"-\""}},
                       .function = slugify}),
      commands.Define({.words = {"kindof"}, .function = kindOf}),
  };
  for (const pd::Result& r : defined) {
    if (!r.ok()) {
      std::cerr << "cannot define: " << r.message() << "\n";
      return 1;
    }
  }

  // One compiled pipe, shared by every thread; each thread evaluates it over its own record.
  const pd::Compilation page =
      pd::Compile(R"(index:title | slugify:_ | prefix:"posts/" | suffix:".html")", commands);
  const pd::Compilation kind = pd::Compile("index:id | kindof", commands);
  if (!page.ok() || !kind.ok()) {
    std::cerr << "the example's pipes do not compile\n";
    return 1;
  }
  const pd::Pipe& pipe = *page.pipe;
  const pd::Pipe& kinds = *kind.pipe;
  const std::vector<pd::Value> records = {
      pd::AnyMap{{"title", "Hello, World!"}, {"id", 1}},
      pd::AnyMap{{"title", "C++20 in Practice"}, {"id", 2.5}},
      pd::AnyMap{{"title", 42}, {"id", "x"}},
  };
  std::vector<std::string> lines(records.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < records.size(); ++i) {
    threads.emplace_back([&, i] {
      const pd::Evaluation path = pipe.Evaluate(records[i]);
      const pd::Evaluation id = kinds.Evaluate(records[i]);
      lines[i] = (path.ok() ? pd::to_string(path.result.value())
                            : "error: " + std::string(path.result.message())) +
                 " (id: " + pd::to_string(id.result.value()) + ")";
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& line : lines) std::cout << line << "\n";

  // A misspelled word of the consumer's is caught before anything runs, with a hint.
  for (const pd::Diagnostic& d : pd::Compile("index:title | slugfy", commands).diagnostics) {
    std::cout << pd::to_string(d.severity) << " at byte " << d.offset << ": " << d.message << "\n";
  }
}
