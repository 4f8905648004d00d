// set_path.hpp: the paths that --set and --delete name members by.
//
// Internal to the pipette tool, part of its shell: the options read the paths, the lines mode
// splices by them. A path is read as the extra commands read theirs
// (pipette/data/internal/member_path.hpp): its parts separated by `.`, a part in double quotes
// holding any byte (`\"` a quote, `\\` a backslash inside). Each part is kept in the forms the
// splice (record_splice.hpp) compares and writes:
//
//   user."first name"   parts  user, first name
//                       keys   "user", "first name"  (JSON text, for a member added)
//   "a.b"               one part, the key a.b
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pipette::cli {

// The key of one part of a path.
struct MemberKey {
  std::string name;     // the key as a reader decodes it
  std::string keyJson;  // the key as JSON text, quotes included
  std::string quoted;   // quotedPlainName(name)
  std::size_t end = 0;  // where the part ends in the path's text
};

// A path read.
struct SetPath {
  std::string text;  // as written
  std::vector<MemberKey> parts;

  // The text of the first `count` parts ("user" of "user.email").
  [[nodiscard]] std::string_view prefix(std::size_t count) const;
  // Whether this path names the member that `other` names, or one inside it (compared by the
  // names a reader decodes).
  [[nodiscard]] bool within(const SetPath& other) const noexcept;
};

// The most parts a path may have, so that a record written stays within the readers' nesting
// depth.
inline constexpr std::size_t kMaxSetPathParts = 999;

// Where the PATH of `PATH=PIPE` ends: at the first `=` outside a part in double quotes; the
// size of `argument` when there is none.
[[nodiscard]] std::size_t setPathEnd(std::string_view argument) noexcept;

// Reads `text` into `path`; false with `error` saying what is wrong with it and where.
[[nodiscard]] bool parseSetPath(std::string_view text, SetPath& path, std::string& error);

// `name` in double quotes when it is printable ASCII that JSON writes as it is (no `"`, no `\`),
// so that a key which a reader decodes to it is written as those very bytes or with a backslash
// escape; empty otherwise.
[[nodiscard]] std::string quotedPlainName(std::string_view name);

}  // namespace pipette::cli
