// lenient.hpp: a pipe evaluated as the library's Transform evaluates it (--lenient).
//
// Internal to the pipette tool. With --lenient the tool does not compile its pipes: every text is
// accepted as the lexer reads it (`md55` runs md5), with the messages the tool wrote before it
// compiled pipes. Transform does not say which command a message is about, so each is a
// diagnostic about no part of the pipe (command 0, offset 0, length 0): shown as its first line
// alone (diagnostics.hpp), in the lines mode without "command K: ". The one-shot mode and the
// record of the lines mode both evaluate through here.
#pragma once

#include <string_view>

#include "pipette/data/pipe.hpp"
#include "pipette/data/value.hpp"

namespace pipette::cli {

// `pipe` over `dataset` (a map with keys of any kind) through a Transformer: the result, the
// failed index lookups as warnings and the error as above. Memory running out in the evaluation
// is its error "out of memory", as Transform reports it; around it (the messages copied),
// std::bad_alloc, which the caller handles as for the rest of its work.
[[nodiscard]] data::Evaluation evaluateLeniently(const data::Value& dataset, std::string_view pipe);

}  // namespace pipette::cli
