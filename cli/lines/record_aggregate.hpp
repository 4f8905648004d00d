// record_aggregate.hpp: --count-by and --sum, what a pipe's results over every record add up to.
//
// Internal to the pipette tool. An aggregate takes the result of one pipe per record, and at the
// end writes what they add up to:
//   --count-by PIPE   each distinct result and the records that gave it, one line each,
//                     "COUNT<tab>VALUE", the most frequent first, equal counts by value (bytes);
//                     with --json one JSON object, {"VALUE":COUNT,...}, in the same order.
//   --sum PIPE        the count of numeric results, their sum, minimum, maximum and mean, one
//                     "NAME<tab>NUMBER" line each; with --json one JSON object. A result that is
//                     no number is not counted (the record's warning says so).
// Results are told apart by their text form (to_string), which is how they are written: the
// string "7" and the integer 7 are one value.
//
// Aggregates are merged in input order, as tallies are (record_tally.hpp), and what they write
// does not depend on where the records were cut into chunks: counts are exact, integer sums are
// exact (128 bits), and floating-point sums are kept exactly (as a few non-overlapping partial
// sums) and rounded once at the end, so that -j 1 and -j 16 write the same bytes. Memory grows
// with the distinct values of --count-by only: at most kMaxDistinct are kept; the records of any
// further value are counted together on a last line, "COUNT<tab>(other values)", and a warning
// at the end says how many values were not kept apart.
//
// Thread safety: none; one aggregate per thread or chunk, merged by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pipette/data/value.hpp"

namespace pipette::cli {

__extension__ typedef __int128 Int128;  // exact sums of 64-bit integers (g++ and clang++)
__extension__ typedef unsigned __int128 Uint128;

enum class AggregateKind { kNone, kCountBy, kSum };

class RecordAggregate {
 public:
  // Distinct values of --count-by kept apart.
  static constexpr std::size_t kMaxDistinct = 1'000'000;

  explicit RecordAggregate(AggregateKind kind = AggregateKind::kNone) noexcept : kind_(kind) {}

  // Takes one record's result for `kind` (which every call gives alike); false (nothing taken)
  // when --sum is given no number.
  bool add(AggregateKind kind, const data::Value& result);
  // Adds `later`'s results, those of records after every record of this one.
  void merge(const RecordAggregate& later);
  // The lines at the end (see above) on `out`, and the warning of values not kept apart, if any,
  // on `messages`.
  // `kind` is that of the program, for an aggregate that took no result.
  void appendResults(AggregateKind kind, std::string& out, std::string& messages, bool json) const;

 private:
  struct Number {
    bool integer = true;
    Int128 whole = 0;
    double real = 0;
  };
  void addNumber(const Number& n);
  void addPartial(double x);
  [[nodiscard]] double realSum() const;

  AggregateKind kind_;
  // --count-by
  std::vector<std::pair<std::string, std::uint64_t>> counts_;  // in the order first seen
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t otherRecords_ = 0;
  std::uint64_t otherValues_ = 0;  // at least; a value past the limit is not remembered
  // --sum
  std::uint64_t numbers_ = 0;
  bool integers_ = true;          // every number so far an integer
  Int128 wholeSum_ = 0;           // of the integers
  std::vector<double> partials_;  // of the floats: their exact sum, non-overlapping
  double special_ = 0;            // infinities and NaN among them, summed apart
  bool hasSpecial_ = false;
  Number min_, max_;
};

}  // namespace pipette::cli
