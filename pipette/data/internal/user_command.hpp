// user_command.hpp: a caller's command as a command set keeps it.
//
// Internal to pipette, not part of the public interface (commands.hpp is). The definition's texts
// are copied into the object, and the views that the set's entry and the signature hand out
// refer to those copies; the object is immutable once made and shared by every set made from
// the one it was defined in.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::data {

class UserCommand {
 public:
  // REQUIRES: `definition` was checked (Commands::Define).
  UserCommand(tokenizer::TokenKey key, CommandDefinition definition);
  UserCommand(const UserCommand&) = delete;
  UserCommand& operator=(const UserCommand&) = delete;

  [[nodiscard]] tokenizer::TokenKey key() const noexcept { return key_; }
  [[nodiscard]] std::span<const std::string_view> words() const noexcept { return words_; }
  [[nodiscard]] std::span<const Argument> arguments() const noexcept { return arguments_; }
  [[nodiscard]] Kinds kinds() const noexcept { return kinds_; }
  [[nodiscard]] const CommandFunction& function() const noexcept { return function_; }
  [[nodiscard]] std::string_view summary() const noexcept { return summary_; }
  // The first word: the command's name in messages.
  [[nodiscard]] std::string_view name() const noexcept { return words_.front(); }

 private:
  // Keeps a copy of `text` and returns a view of it that stays where it is.
  std::string_view keep(std::string_view text);

  tokenizer::TokenKey key_;
  std::deque<std::string> texts_;  // the copied texts; a deque never moves its elements
  std::vector<std::string_view> words_;
  std::vector<std::vector<std::string_view>> choices_;
  std::vector<Argument> arguments_;
  Kinds kinds_;
  CommandFunction function_;
  std::string_view summary_;
};

}  // namespace pipette::data
