/*
 * Adds up one result per record, either as a count for each distinct text or as count, sum,
 * minimum, maximum and mean of numbers, and writes the totals as text or JSON. Results enter
 * through add(), aggregates of later records are folded in by merge(), and appendResults() reads
 * the state without changing it. Integers are summed in 128 bits and finite floats as partial sums
 * without rounding loss, with infinities and NaN held apart. Rounding to one double waits until
 * realSum(), so merging partials loses nothing that a single pass would keep.
 */
#include "cli/lines/record_aggregate.hpp"

#include <algorithm>
#include <cmath>

#include "cli/output.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::cli {
namespace {

constexpr std::string_view kOtherValues = "(other values)";

std::string wholeText(Int128 value) {
  const bool negative = value < 0;
  // The magnitude, without overflow for the smallest value.
  Uint128 magnitude =
      negative ? static_cast<Uint128>(-(value + 1)) + 1 : static_cast<Uint128>(value);
  std::string digits;
  // Runs at least once, so zero gives "0". Digits come out last first and the sign after them: -12
  // is built as "21-" and then reversed.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// `value` as --json or the text form writes it, without its line feed; a number without a JSON
// form (an infinity) is null in JSON.
std::string valueText(const data::Value& value, bool json) {
  std::string text;
  if (appendResult(text, value, {.kind = false, .json = json})) return "null";
  text.pop_back();
  return text;
}

// Whether a < b, for numbers of any kind; NaN is never less nor greater.
bool less(const auto& a, const auto& b) {
  // Two integers are compared as they are: as doubles, 2^53 and 2^53 + 1 would be equal.
  if (a.integer && b.integer) return a.whole < b.whole;
  const long double x = a.integer ? static_cast<long double>(a.whole) : a.real;
  const long double y = b.integer ? static_cast<long double>(b.whole) : b.real;
  return x < y;
}

}  // namespace

bool RecordAggregate::add(AggregateKind kind, const data::Value& result) {
  kind_ = kind;
  if (kind_ == AggregateKind::kCountBy) {
    std::string text = valueText(result, false);
    if (const auto found = index_.find(text); found != index_.end()) {
      ++counts_[found->second].second;
    } else if (counts_.size() >= kMaxDistinct) {
      ++otherRecords_;
      ++otherValues_;
    } else {
      // The text is copied here before it is moved into the index. The index holds positions in
      // counts_, not pointers, since growth of the vector moves its elements.
      counts_.emplace_back(text, 1);
      index_.emplace(std::move(text), counts_.size() - 1);
    }
    return true;
  }
  Number n;
  if (result.isSigned()) {
    n.whole = result.asInt64();
  } else if (result.isUnsigned()) {
    // The full unsigned 64-bit range fits in the 128-bit field, so values above 2^63 - 1 stay
    // positive.
    n.whole = result.asUint64();
  } else if (result.isFloat()) {
    n.integer = false;
    n.real = result.asDouble();
  } else {
    return false;
  }
  addNumber(n);
  return true;
}

void RecordAggregate::addNumber(const Number& n) {
  const bool first = numbers_ == 0;
  ++numbers_;
  if (n.integer) {
    wholeSum_ += n.whole;
  } else {
    // One float is enough to make the sum print as a floating-point number, even if every other
    // result is an integer.
    integers_ = false;
    if (std::isfinite(n.real)) {
      addPartial(n.real);
    } else {
      // Kept out of the partials, where inf - inf in the error term would leave a NaN among them.
      // Here they add as usual: inf + inf is inf, inf + -inf is NaN.
      special_ += n.real;
      hasSpecial_ = true;
    }
  }
  if (!n.integer && std::isnan(n.real)) return;
  if (first || less(n, min_)) min_ = n;
  if (first || less(max_, n)) max_ = n;
}

// Adds `x` to the exact sum held as non-overlapping partials (Shewchuk's algorithm): the sum
// they hold does not depend on the order in which numbers come.
void RecordAggregate::addPartial(double x) {
  std::size_t kept = 0;
  for (double y : partials_) {
    // The error term below is exact only when x is the larger in magnitude. With 1 and then 1e16,
    // high rounds to 1e16 and low is 1, so both are kept; adding -1e16 then leaves 1 and 0, where
    // plain doubles would give 0.
    if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
    const double high = x + y;
    const double low = y - (high - x);
    // Overwrites the vector while reading it: kept never passes the element being read, and y is a
    // copy.
    if (low != 0) partials_[kept++] = low;
    x = high;
  }
  partials_.resize(kept);
  partials_.push_back(x);
}

double RecordAggregate::realSum() const {
  // The integers join the partials as one more number (rounded once), and the exact sum is
  // rounded once, correctly, from the largest partial down.
  RecordAggregate exact;
  // Works on a copy, because addPartial() changes the partials and this method must leave the
  // aggregate as it was.
  exact.partials_ = partials_;
  if (wholeSum_ != 0) exact.addPartial(static_cast<double>(wholeSum_));
  const std::vector<double>& p = exact.partials_;
  std::size_t n = p.size();
  double high = 0;
  if (n > 0) {
    high = p[--n];
    double low = 0;
    // Goes from the largest partial down and stops at the first addition that is not exact; what
    // remains is too small to matter except in a tie.
    while (n > 0) {
      const double x = high;
      const double y = p[--n];
      high = x + y;
      low = y - (high - x);
      if (low != 0) break;
    }
    // Half-way cases: the rest decides the rounding.
    if (n > 0 && ((low < 0 && p[n - 1] < 0) || (low > 0 && p[n - 1] > 0))) {
      // With partials 2^-60, 2^-53 and 1, the sum 1 + 2^-53 is a tie and rounds to 1, leaving low
      // = 2^-53. The rest has the same sign, so the true sum lies above the tie; 2 * low is
      // exactly one step, and high becomes 1 + 2^-52.
      const double y = low * 2;
      const double x = high + y;
      if (y == x - high) high = x;
    }
  }
  if (hasSpecial_) high += special_;
  return high;
}

// Order matters for counts: values new to this aggregate are appended as they come, and that
// decides which ones get a place before the limit.
void RecordAggregate::merge(const RecordAggregate& later) {
  if (later.kind_ == AggregateKind::kNone) return;
  kind_ = later.kind_;
  if (kind_ == AggregateKind::kCountBy) {
    for (const auto& [text, count] : later.counts_) {
      if (const auto found = index_.find(text); found != index_.end()) {
        counts_[found->second].second += count;
      } else if (counts_.size() >= kMaxDistinct) {
        otherRecords_ += count;
        ++otherValues_;
      } else {
        counts_.emplace_back(text, count);
        index_.emplace(text, counts_.size() - 1);
      }
    }
    otherRecords_ += later.otherRecords_;
    otherValues_ += later.otherValues_;
    return;
  }
  // Without this return, the default minimum and maximum of an empty aggregate, integer 0, would
  // be taken for real results.
  if (later.numbers_ == 0) return;
  const bool first = numbers_ == 0;
  numbers_ += later.numbers_;
  integers_ = integers_ && later.integers_;
  wholeSum_ += later.wholeSum_;
  // The partials are added one by one rather than as a rounded sum, so the merged sum stays exact.
  for (const double partial : later.partials_) addPartial(partial);
  if (later.hasSpecial_) {
    special_ += later.special_;
    hasSpecial_ = true;
  }
  if (first || less(later.min_, min_)) min_ = later.min_;
  if (first || less(max_, later.max_)) max_ = later.max_;
}

void RecordAggregate::appendResults(AggregateKind kind, std::string& out, std::string& messages,
                                    bool json) const {
  if (kind == AggregateKind::kCountBy) {
    std::vector<const std::pair<std::string, std::uint64_t>*> sorted;
    // Sorts pointers to the entries, which spares copying up to a million strings.
    sorted.reserve(counts_.size());
    for (const auto& entry : counts_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
      // The texts are distinct, so no two entries tie and the order does not depend on how counts_
      // was filled: b with 3, then a with 2, then c with 2.
      return a->second != b->second ? a->second > b->second : a->first < b->first;
    });
    if (json) out.push_back('{');
    bool firstMember = true;
    const auto line = [&](std::string_view text, std::uint64_t count) {
      if (json) {
        if (!firstMember) out.push_back(',');
        data::appendJSONString(out, text);
        out.push_back(':');
        out.append(std::to_string(count));
      } else {
        out.append(std::to_string(count)).push_back('\t');
        out.append(text).push_back('\n');
      }
      firstMember = false;
    };
    for (const auto* entry : sorted) line(entry->first, entry->second);
    // Written after the sorted entries however large its count is.
    if (otherRecords_ != 0) line(kOtherValues, otherRecords_);
    if (json) out.append("}\n");
    if (otherValues_ != 0) {
      messages.append("pipette: --count-by: warning: more than ")
          .append(std::to_string(kMaxDistinct))
          .append(" distinct values: the records of the others (")
          .append(std::to_string(otherRecords_))
          .append(") are counted together as ")
          .append(kOtherValues)
          .append("\n");
    }
    return;
  }
  const auto numberText = [&](const Number& n) {
    if (n.integer) return wholeText(n.whole);
    return valueText(data::Value(n.real), json);
  };
  std::string sum, min, max, mean;
  const std::string none = json ? "null" : "<nil>";
  // Handled apart because the mean would divide by zero; the sum of nothing is 0, while the other
  // three have no value.
  if (numbers_ == 0) {
    sum = "0";
    min = max = mean = none;
  } else {
    const double real = realSum();
    sum = integers_ ? wholeText(wholeSum_) : valueText(data::Value(real), json);
    min = numberText(min_);
    max = numberText(max_);
    // An integer sum is printed exactly above but becomes a double for the mean: 1 and 2 give sum
    // 3 and mean 1.5.
    const double total = integers_ ? static_cast<double>(wholeSum_) : real;
    mean = valueText(data::Value(total / static_cast<double>(numbers_)), json);
  }
  const std::pair<std::string_view, std::string> fields[] = {{"count", std::to_string(numbers_)},
                                                             {"sum", sum},
                                                             {"min", min},
                                                             {"max", max},
                                                             {"mean", mean}};
  if (json) {
    out.push_back('{');
    for (const auto& [name, text] : fields) {
      // The comma test relies on "count" being the first entry of fields.
      if (name != "count") out.push_back(',');
      data::appendJSONString(out, name);
      out.push_back(':');
      out.append(text);
    }
    out.append("}\n");
    return;
  }
  for (const auto& [name, text] : fields) out.append(name).append("\t").append(text).append("\n");
}

}  // namespace pipette::cli
