// commands_access.hpp: the command set behind a Commands object, for compiling against it.
//
// Internal to pipette, not part of the public interface.
#pragma once

#include <memory>

#include "pipette/data/commands.hpp"
#include "pipette/data/internal/command_set.hpp"

namespace pipette::data {

struct CommandsAccess {
  [[nodiscard]] static const std::shared_ptr<const CommandSet>& set(
      const Commands& commands) noexcept;
};

}  // namespace pipette::data
