// standard_streams.hpp: standard input, output and error as the tool found them at start.
//
// Internal to the pipette tool. A process may be started with any of descriptors 0, 1 and 2
// closed (`pipette ... 2>&-`). The first file the tool opens would then take that number, and be
// written to as standard error, or be refused as "standard output too". So before it opens
// anything the tool puts /dev/null on each closed one, opened the other way round (write-only
// for standard input, read-only for the outputs): the number is taken, and using the stream
// fails as using a closed descriptor does, with "Bad file descriptor".
#pragma once

namespace pipette::cli {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, as described above. Leaves a
// descriptor closed when /dev/null cannot be opened. Allocates nothing.
void occupyClosedStandardStreams() noexcept;

}  // namespace pipette::cli
