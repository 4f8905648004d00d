// member_path.hpp: the dotted paths that the extra commands @, format and fields read.
//
// Internal to pipette, not part of the public interface. A path names a value inside maps and
// lists, one step per part, the parts separated by `.`:
//   user.name        the member "name" of the member "user"
//   items.0.id       the first element of the list "items", then its member "id"
//   "a.b".c          a part in double quotes may hold any byte; inside it \" is a quote and \\ a
//                    backslash. A part holding `.`, `"`, `{`, `}`, `,`, white space or `|` (which
//                    ends a command) must be quoted.
// A part of digits alone indexes a list (from 0) and is a key of a map like any other.
//
// An interface for pipette's own programs as well (the tool's --set and --delete name members
// by these paths). cli/README.md lists what the tool uses of the libraries; a change here is a
// change to the tool.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/value.hpp"

namespace pipette::data {

class MemberPath {
 public:
  // Reads `text` as a path. On a fault, ok() is false and fault() says what is wrong and
  // faultOffset() where (a byte offset into `text`).
  explicit MemberPath(std::string_view text);

  [[nodiscard]] bool ok() const noexcept { return fault_.empty(); }
  [[nodiscard]] const std::string& fault() const noexcept { return fault_; }
  [[nodiscard]] std::size_t faultOffset() const noexcept { return faultOffset_; }
  // The path as written, and its parts unquoted.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  [[nodiscard]] std::span<const std::string> parts() const noexcept { return parts_; }

  // The value the path names inside `root` (a copy, which shares its containers with `root`), or
  // nothing when a part is missing, a list's element is nil, or a part meets a value that is
  // neither map nor list.
  [[nodiscard]] std::optional<Value> find(const Value& root) const;
  // The same value in place, or null when find gives nothing or a text of a list of texts
  // (which is no Value of its own). The pointer is valid as long as `root` is.
  [[nodiscard]] const Value* findInPlace(const Value& root) const noexcept;

 private:
  void parse(std::string_view text);

  std::string text_;
  std::vector<std::string> parts_;
  std::string fault_;
  std::size_t faultOffset_ = 0;
};

}  // namespace pipette::data
