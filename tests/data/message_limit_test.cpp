// Messages that show a value or a piece of the pipe, for texts at, just below and beyond the
// length a message shows whole: each kind of message keeps a text of up to kMaxShownSize bytes
// whole and shows a longer one by its start and its length, so that no message grows with the
// value.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pipette/data/text/quote.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::data {
namespace {

// One kind of message: the pipe that makes it from a text (the dataset's v, or a piece of the
// pipe), and the message, given the text as the message shows it plain and quoted.
struct MessageKind {
  std::string_view name;
  std::string (*pipe)(const std::string& text);
  std::string (*message)(const std::string& plain, const std::string& quoted);
};

const MessageKind kKinds[] = {
    {"string rejection", [](const std::string&) { return std::string("index:v | join"); },
     [](const std::string& plain, const std::string&) {
       return "join is not a valid command for value of type string (" + plain + ")";
     }},
    {"integer syntax", [](const std::string&) { return std::string("index:v | tointeger"); },
     [](const std::string&, const std::string& quoted) {
       return "parsing integer " + quoted + ": invalid syntax";
     }},
    {"float syntax", [](const std::string&) { return std::string("index:v | tofloat"); },
     [](const std::string&, const std::string& quoted) {
       return "parsing float " + quoted + ": invalid syntax";
     }},
    {"boolean syntax", [](const std::string&) { return std::string("index:v | tobool"); },
     [](const std::string&, const std::string& quoted) {
       return "parsing boolean " + quoted + ": invalid syntax";
     }},
    {"list position",
     [](const std::string& text) { return "static:\"[1]\" | fromjson | index:\"" + text + "\""; },
     [](const std::string&, const std::string& quoted) {
       return "parsing integer " + quoted + ": invalid syntax";
     }},
    {"round precision",
     [](const std::string& text) { return "static:1.5 | round:\"" + text + "\""; },
     [](const std::string&, const std::string& quoted) {
       return "parsing float " + quoted + ": invalid syntax";
     }},
    // The command word as it stands in the pipe: the text is a keyword.
    {"command word", [](const std::string& text) { return "static:1 | " + text; },
     [](const std::string& plain, const std::string&) {
       return plain + " is not a valid command for value of type integer (1)";
     }},
    {"list rejection",
     [](const std::string& text) { return "static:\"[1]\" | fromjson | " + text; },
     [](const std::string& plain, const std::string&) {
       return plain + " is not a valid command for string";
     }},
};

// A text of `size` bytes that every kind above fails on: letters, no command word in it.
std::string textOf(std::size_t size) {
  return std::string(size, 'q');
}

TEST(MessageLimit, TextsUpToTheLimitAreWholeLongerOnesByTheirStart) {
  struct Size {
    std::size_t size;
    bool whole;
  };
  const Size sizes[] = {{1, true},
                        {kMaxShownSize - 1, true},
                        {kMaxShownSize, true},
                        {kMaxShownSize + 1, false},
                        {300'000, false}};
  for (const MessageKind& kind : kKinds) {
    for (const Size& s : sizes) {
      const std::string text = textOf(s.size);
      const std::string start = text.substr(0, kMaxShownSize);
      const std::string note = "... (" + std::to_string(s.size) + " bytes)";
      const std::string plain = s.whole ? text : start + note;
      const std::string quoted = s.whole ? '"' + text + '"' : '"' + start + '"' + note;
      Transformer t = NewTransformer(AnyMap{{"v", text}});
      const Result r = t.Transform(kind.pipe(text));
      EXPECT_EQ(r.message(), kind.message(plain, quoted))
          << kind.name << ", " << s.size << " bytes";
    }
  }
}

// A failed lookup is a warning, and its index is shown the same way.
TEST(MessageLimit, IndexNotFoundShowsTheIndexByItsStart) {
  for (const std::size_t size : {kMaxShownSize, kMaxShownSize + 1}) {
    const std::string index = textOf(size);
    Transformer t = NewTransformer();
    ASSERT_TRUE(t.Transform("index:\"" + index + "\"").ok());
    ASSERT_EQ(t.errors().size(), 1U);
    const std::string shownIndex =
        size <= kMaxShownSize
            ? index
            : index.substr(0, kMaxShownSize) + "... (" + std::to_string(size) + " bytes)";
    EXPECT_EQ(t.errors()[0].message, "index not found: " + shownIndex);
  }
}

}  // namespace
}  // namespace pipette::data
