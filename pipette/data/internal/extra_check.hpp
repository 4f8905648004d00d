// extra_check.hpp: the compile-time checks of the extra commands.
//
// Internal to pipette, not part of the public interface. Compiling against a set with the extras
// (Commands::Extras) runs these after the checks every command gets:
//   - each extra's arguments are prepared once (a pattern compiled, a path read); a bad one is
//     an error at the argument;
//   - where the kind of the current value is known from what came before (a number literal of
//     static, a command that always gives a number, a text or a boolean), a comparison of a
//     number with a text literal, or of a text with a number literal, is an error, and eq or
//     equals with a quoted argument after a number is a warning: it compares texts.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "pipette/data/internal/evaluator.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::data {

// Prepares the arguments of `step`, an extra, whose arguments are read; `text` is the pipe's
// text. Sets step.prepared, keeping the object in `kept`, or appends the error to `diagnostics`
// and returns false. `number` is the command's number from 1.
bool prepareExtra(Step& step, std::string_view text, std::size_t number,
                  std::vector<std::shared_ptr<const void>>& kept,
                  std::vector<Diagnostic>& diagnostics);

// The kind checks above over every step; returns false when one of them is an error.
bool checkExtraKinds(std::span<const Step> steps, std::vector<Diagnostic>& diagnostics);

}  // namespace pipette::data
