// commands_access.hpp: the command set behind a Commands object, for compiling against it.
//
// Internal to pipette, not part of the public interface.
#pragma once

#include <memory>

#include "pipette/data/commands.hpp"
#include "pipette/data/internal/command_set.hpp"

namespace pipette::data {

struct CommandsAccess {
  // The set with every definition made so far. Throws std::bad_alloc (and std::length_error)
  // when the set of waiting definitions cannot be built.
  [[nodiscard]] static std::shared_ptr<const CommandSet> set(const Commands& commands);
};

}  // namespace pipette::data
