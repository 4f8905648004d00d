// pipette-lines-floor: the floor that `pipette --lines` is measured against (bench/cli_lines.sh).
// Each JSON Lines record of FILE is decoded with simdjson's On-Demand parser, its member "name" is
// lower-cased (ASCII only) and, with --md5, replaced by the lower-case hexadecimal MD5 of that,
// and one line per record goes to standard output through a large buffer. With --set the line is
// the record itself with that result added as the member "h" before its closing brace, as
// `pipette -l --set 'h=...'` writes it for records without an "h". No pipe, no Values, no
// messages: the least work that gives the same output on well-formed records.
//
//   pipette-lines-floor [--md5] [--set] FILE
#include <simdjson.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pipette/data/text/digest.hpp"

namespace {

void writeAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool md5 = false;
  bool set = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string_view option = argv[arg];
    if (option == "--md5") {
      md5 = true;
    } else if (option == "--set") {
      set = true;
    } else {
      break;
    }
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: pipette-lines-floor [--md5] [--set] FILE\n");
    return 2;
  }
  simdjson::padded_string input;
  if (simdjson::padded_string::load(argv[argc - 1]).get(input) != simdjson::SUCCESS) {
    std::fprintf(stderr, "pipette-lines-floor: cannot read %s\n", argv[argc - 1]);
    return 2;
  }
  simdjson::ondemand::parser parser;
  std::string out;
  std::string lower;
  const char* at = input.data();
  const char* const end = at + input.size();
  while (at < end) {
    const char* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
    const char* lineEnd = feed != nullptr ? feed : end;
    // The rest of the input, and its padding, lies after the line: the parser may read ahead.
    const simdjson::padded_string_view line(at, lineEnd - at,
                                            (end - at) + simdjson::SIMDJSON_PADDING);
    std::string_view name;
    simdjson::ondemand::document doc;
    if (parser.iterate(line).get(doc) == simdjson::SUCCESS &&
        doc["name"].get_string().get(name) == simdjson::SUCCESS) {
      lower.assign(name);
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      // The record up to its closing brace, then the new member.
      const char* close = nullptr;
      if (set) {
        close =
            static_cast<const char*>(::memrchr(at, '}', static_cast<std::size_t>(lineEnd - at)));
        out.append(at, close);
        out.append(",\"h\":\"");
      }
      if (md5) {
        out.append(pipette::data::hexDigest(pipette::data::DigestAlgorithm::MD5, lower)
                       .value()
                       .asString());
      } else {
        out.append(lower);
      }
      if (set) {
        out.push_back('"');
        out.append(close, lineEnd);
      }
    } else {
      out.append("<nil>");
    }
    out.push_back('\n');
    if (out.size() >= (std::size_t{256} << 10)) {
      writeAll(out);
      out.clear();
    }
    at = lineEnd + 1;
  }
  writeAll(out);
  return 0;
}
