// progress_options.hpp: what the lines mode tells of its own progress (progress.hpp).
//
// Internal to the pipette tool.
#pragma once

namespace pipette::cli {

struct ProgressOptions {
  bool show = false;      // --progress
  bool stats = false;     // --stats
  bool counts = false;    // --count-by or --sum: the records are counted, not written
  bool terminal = false;  // standard error is a terminal
  int fd = 2;             // where the line is drawn
};

}  // namespace pipette::cli
