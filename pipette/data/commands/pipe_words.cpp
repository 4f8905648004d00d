// The words that are no family's commands: the two symbols that shape a pipe, the three commands
// the evaluator carries out itself (internal/evaluator.cpp), and join, which is defined and which
// no kind serves, so that it fails on every value.
#include <string_view>

#include "pipette/data/commands/command_rows.hpp"

namespace pipette::data::pipe_words_family {

constexpr BuiltinCommand kRows[] = {
    structure(PIPETTE_COMMAND_KEY(PipeSymbol), 1, {"|"}),
    structure(PIPETTE_COMMAND_KEY(PipeCmdDelimiter), 2, {":"}),
    evaluatorCommand(PIPETTE_COMMAND_KEY(PipeCmdStatic), 3, {"static"},
                     {{"TEXT", ArgKind::FreeText, true}}),
    evaluatorCommand(PIPETTE_COMMAND_KEY(PipeCmdIndex), 4, {"index", "dataset"},
                     {{"KEY", ArgKind::Text}}),
    evaluatorCommand(PIPETTE_COMMAND_KEY(PipeReflectionIsNil), 5, {"isnull", "isnil"}, {}),
    command(PIPETTE_COMMAND_KEY(PipeCmdJoin), 53, {"join"}, {}, {}),
};

}  // namespace pipette::data::pipe_words_family
