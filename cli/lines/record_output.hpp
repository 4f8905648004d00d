// record_output.hpp: what records give, their output lines and their messages, and how both are
// written in order.
//
// Internal to the pipette tool. A record's output line goes to a buffer of standard output and
// its messages to a list, each message marked with the place in that buffer where it belongs: all
// of a record's messages come before its output line, so that both streams stay in order when they
// go to the same place (`2>&1`).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/writer.hpp"

namespace pipette::cli {

// A message of a record: its line of standard error, and where in the output it belongs: all of
// a record's messages come before its output line, so that both streams stay in order when they
// go to the same place.
struct RecordMessage {
  std::size_t outputMark;  // the size of the output buffer before the record's line
  std::string text;        // "line N: ...", with its line feed
};

// Writes records' output and messages: standard output up to each message's mark, flushed, then
// the message; then the rest of the output (buffered). Leaves both buffers empty.
void writeRecords(std::string& output, std::vector<RecordMessage>& messages, Writer& out,
                  Writer& err);

}  // namespace pipette::cli
