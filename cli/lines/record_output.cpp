#include "cli/lines/record_output.hpp"

#include <string_view>

namespace pipette::cli {

void writeRecords(std::string& output, std::vector<RecordMessage>& messages, Writer& out,
                  Writer& err) {
  std::size_t written = 0;
  for (const RecordMessage& message : messages) {
    // Standard output up to the record, then its message: both streams stay in order.
    out.append(std::string_view(output).substr(written, message.outputMark - written));
    written = message.outputMark;
    out.flush();
    err.append(message.text);
    err.flush();
  }
  out.append(std::string_view(output).substr(written));
  output.clear();
  messages.clear();
}

}  // namespace pipette::cli
