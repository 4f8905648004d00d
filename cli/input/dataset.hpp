// dataset.hpp: the dataset of the pipette tool, read from an input.
//
// Internal to the pipette tool. The dataset is the JSON object of -d FILE ("-": standard input),
// read through the same sources as the records of the lines mode (input_stream.hpp): a gzip input
// is decompressed as it is read, and an input compressed another way is refused. Every failure is
// a message that names the input and the fault:
//   cannot open data.json: No such file or directory
//   cannot read data.json: Is a directory
//   cannot read data.json.gz: gzip: unexpected end of data
//   cannot read data.json.zst: compressed with zstd, which pipette does not read; decompress it
//   first
//   data.json: json: invalid character 'x' at offset 3
//   data.json: json: top-level value is not an object at offset 0
//   data.json: input too large (more than 1073741824 bytes)
//   data.json: out of memory
#pragma once

#include <cstddef>
#include <string_view>

#include "pipette/data/limits.hpp"
#include "pipette/data/result.hpp"

namespace pipette::cli {

// The most of a dataset's text the tool reads: 1 GiB, as for a line of --lines.
inline constexpr std::size_t kMaxDatasetSize = data::kMaxResultSize;

// The dataset in the JSON object of `path`, decoded with parseJSONDataset as it is read: a
// Kind::AnyMap value. The input is read no further than decoding needs (a text that becomes
// invalid not beyond its fault, whatever follows), and no further than `maxSize` bytes of text
// (decompressed): a regular file longer than that (as it is stored) is refused before any of it
// is read, another input (a pipe, a device) and the text of a compressed file when the reading
// reaches the limit ("input too large"). Fails with one of the messages above.
[[nodiscard]] data::Result loadDataset(std::string_view path,
                                       std::size_t maxSize = kMaxDatasetSize);

}  // namespace pipette::cli
