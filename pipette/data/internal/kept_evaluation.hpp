// kept_evaluation.hpp: evaluations of a compiled pipe, one after another, that keep what the one
// before left for the next.
//
// Internal to pipette, not part of the public interface. A caller that evaluates a pipe over
// record after record (a batch, the lines mode) keeps one Evaluation and one StringRooms
// (evaluator.hpp) per thread and hands them to every call: the strings that the pipe's string
// steps write into keep their capacity from record to record, and a result that is a string
// gives its buffer to them when the next evaluation replaces it. So a pipe whose steps make
// strings longer than a string holds in place (a digest's 32 digits) allocates nothing for them
// per record once the buffers have grown.
//
// Example:
//   Evaluation evaluation;
//   StringRooms rooms;
//   for (std::string_view record : records) {
//     evaluateJSONKept(pipe, record, reader, false, evaluation, rooms);
//     write(evaluation.result.value());  // done with it before the next call
//   }
//
// An interface for pipette's own programs as well: the tool's lines mode keeps one evaluation
// per worker (cli/README.md).
//
// Each call replaces `out` with exactly what the Pipe call it names gives (pipe.hpp). The rooms'
// content between calls means nothing. Neither may be shared between threads at once.
#pragma once

#include <string_view>

#include "pipette/data/internal/evaluator.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/value.hpp"

namespace pipette::data {

class RecordReader;

// What Pipe::Evaluate(dataset) gives, into `out`. REQUIRES: `dataset` is no part of `out`.
void evaluateKept(const Pipe& pipe, const Value& dataset, Evaluation& out,
                  StringRooms& rooms) noexcept;
// What Pipe::EvaluateMember(member) gives, into `out`. REQUIRES: `member` is no part of `out`.
void evaluateMemberKept(const Pipe& pipe, const Value* member, Evaluation& out,
                        StringRooms& rooms) noexcept;
// What Pipe::EvaluateJSON(record, reader, padded) gives, into `out`.
void evaluateJSONKept(const Pipe& pipe, std::string_view record, RecordReader& reader, bool padded,
                      Evaluation& out, StringRooms& rooms) noexcept;

// Lets the functions above reach the pipe's evaluation (pipe.cpp).
struct EvaluationAccess {
  static void evaluate(const Pipe& pipe, const Value& dataset, Evaluation& out,
                       StringRooms& rooms) noexcept;
  static void evaluateMember(const Pipe& pipe, const Value* member, Evaluation& out,
                             StringRooms& rooms) noexcept;
};

}  // namespace pipette::data
