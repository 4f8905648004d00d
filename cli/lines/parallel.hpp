// parallel.hpp: the lines mode on several threads.
//
// Internal to the pipette tool. This thread reads the inputs and cuts them into chunks of whole
// lines (about kChunkBytes each, or fewer lines when the input would make it wait, so that a record
// that has arrived is not held back for the chunk to fill; a chunk holds lines of one input, and an
// input's fault is a chunk of its own). It copies the lines the reader has buffered in one piece,
// leaving the lines to be found in it (and blank ones skipped) by the threads that evaluate them,
// so that it keeps up with many; chunks written are filled again. A regular file's bytes are not
// read by this thread: it hands out ranges of them (smaller ones near the end, so that the threads
// finish together), and the thread that evaluates a range reads its lines itself
// (range_reader.hpp), so that they go straight to the core that works on them; the ranges are
// numbered in order, each after the lines of those before it. `jobs` threads evaluate the
// chunks' records
// (each with a RecordEvaluator of its own, all sharing the compiled pipe); one more thread writes
// each chunk's output and messages as soon as it and every chunk before it are done, so that
// standard output and standard error are exactly those of the sequential mode: same bytes, same
// order, same line numbers. At most jobs + 2 chunks are in memory at once, whatever the input's
// size, and a chunk whose records make much more output than their lines (strrepeat) hands what
// it has made to the writer every kChunkOutputBytes, waiting until the chunks before it are
// written, so that the output held stays bounded too.
#pragma once

#include <cstddef>

#include "cli/input/inputs.hpp"
#include "cli/lines/program.hpp"
#include "cli/lines/progress.hpp"
#include "cli/writer.hpp"

namespace pipette::cli {

inline constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
// The output and messages a chunk holds before its worker hands them to the writer and waits
// for them to be written (past one record's own).
inline constexpr std::size_t kChunkOutputBytes = std::size_t{1} << 20;

// Runs `program` over every record of `inputs`, writing the faults of inputs where they stand;
// adds what became of the records to `counts`. The thread that writes brings `progress` up to date
// after each chunk. Stops reading when standard output fails (closed
// by its reader, for one). Returns false, having read nothing, when no thread could be started:
// the caller then runs the records on its own thread. Throws std::bad_alloc when memory runs out
// for the input or the output, after every thread has ended.
// `rangeBytes`: the size of the ranges a regular file is read in (at most the line limit).
[[nodiscard]] bool runInParallel(LinesInputs& inputs, const LinesProgram& program, unsigned jobs,
                                 Writer& out, Writer& err, LinesCounts& counts, Progress& progress,
                                 std::size_t rangeBytes = kChunkBytes);

}  // namespace pipette::cli
