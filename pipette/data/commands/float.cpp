// The float commands: round, floor and ceil, which this family defines, and the float functions of
// comparison, the conversions and the arithmetic.
//
// The value arrives as a double (a float32 widened exactly). Numeric arguments are read with
// Token::ValueFloat, so a keyword, a quoted string or a command word reads as 0. Arithmetic is
// plain IEEE 754 double arithmetic: results may be infinite or NaN and nothing is reported. No
// conversion to an integer is made without checking that the value fits.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/commands/scalar_commands.hpp"
#include "pipette/data/text/json_writer.hpp"
#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/number_parse.hpp"

namespace pipette::data::float_family {
namespace {

// The int64 range as doubles: from -2^63 (the smallest int64) up to, not including, 2^63 (one
// above the largest). Both bounds are exact doubles, and a double inside converts without loss
// of the integer part.
constexpr double kInt64Lower = -9223372036854775808.0;
constexpr double kInt64UpperExclusive = 9223372036854775808.0;

// The precisions whose power of ten is a finite, non-zero double.
constexpr std::int64_t kMaxPrecision = 308;
constexpr std::int64_t kMinPrecision = -323;

// 10^p as the correctly rounded double, for kMinPrecision <= p <= kMaxPrecision. The literal
// 1e<p> is read by std::from_chars, which rounds correctly; repeated multiplication would not.
double powerOfTen(std::int64_t p) {
  char text[8] = {'1', 'e'};
  const auto written = std::to_chars(text + 2, text + sizeof text, p);
  double factor = 0;
  std::from_chars(text, written.ptr, factor);
  return factor;
}

// The scale of round for the parsed precision `precision`: 10^p for p = the precision truncated
// toward zero, +infinity above kMaxPrecision, 0 below kMinPrecision. NaN, the infinities and
// values outside the int64 range count as below kMinPrecision.
double roundingFactor(double precision) {
  if (!(precision >= kInt64Lower && precision < kInt64UpperExclusive)) return 0;
  const auto p = static_cast<std::int64_t>(precision);
  if (p > kMaxPrecision) return std::numeric_limits<double>::infinity();
  if (p < kMinPrecision) return 0;
  return powerOfTen(p);
}

// round: the value scaled by the factor, rounded half away from zero and scaled back. With
// exactly one argument, that argument parsed as a float gives the precision; otherwise the value
// is rounded to an integer. std::round keeps the sign of a zero result and passes NaN and the
// infinities through, and a factor of 0 or +infinity makes every result NaN.
Result roundValue(CommandArguments args, double value) {
  double factor = 1;
  if (args.size() == 1) {
    Result precision = parseFloat(args[0].text);
    if (!precision.ok()) return precision;
    factor = roundingFactor(precision.value().asDouble());
  }
  return Value(std::round(value * factor) / factor);
}

Result compare(CommandArguments args, double value) {
  if (args.empty()) return missingComparisonValue();
  return comparisonResult(args, args[0].number == value);
}

// tointeger: the value truncated toward zero, as the platform integer. NaN, the infinities and
// values outside the int64 range have no integer and fail.
Result toInteger(double value) {
  if (!(value >= kInt64Lower && value < kInt64UpperExclusive)) {
    return Error{"value out of range for integer conversion", ErrorCode::InvalidNumber};
  }
  return Value::Int(static_cast<std::int64_t>(value));
}

// add, subtract, multiply, divide: `operation` applied to the value and the first argument.
template <class Operation>
Result arithmetic(CommandArguments args, double value, std::string_view command,
                  Operation operation) {
  if (args.empty()) return missingArgument(command);
  return Value(operation(value, args[0].number));
}

Result divide(CommandArguments args, double value) {
  if (args.empty()) return missingArgument("divide");
  const double divisor = args[0].number;
  if (divisor == 0) return Error{"divide by zero", ErrorCode::DivideByZero};
  return Value(value / divisor);
}

}  // namespace

Result floatRound(CommandArguments args, double value) {
  return roundValue(args, value);
}

Result floatEquals(CommandArguments args, double value) {
  return compare(args, value);
}

Result floatToInteger(CommandArguments /*args*/, double value) {
  return toInteger(value);
}

Result floatToString(CommandArguments /*args*/, double value) {
  return Value(formatFloat(value, FloatLayout::kPlain));
}

// tofloat and tonumber.
Result floatToFloat(CommandArguments /*args*/, double value) {
  return Value(value);
}

Result floatToBoolean(CommandArguments /*args*/, double value) {
  return Value(value != 0);
}

Result floatToJSON(CommandArguments /*args*/, double value) {
  return toJSON(Value(value));
}

Result floatFloor(CommandArguments /*args*/, double value) {
  return Value(std::floor(value));
}

Result floatCeil(CommandArguments /*args*/, double value) {
  return Value(std::ceil(value));
}

Result floatAdd(CommandArguments args, double value) {
  return arithmetic(args, value, "add", [](double a, double b) { return a + b; });
}

Result floatSubtract(CommandArguments args, double value) {
  return arithmetic(args, value, "subtract", [](double a, double b) { return a - b; });
}

Result floatMultiply(CommandArguments args, double value) {
  return arithmetic(args, value, "multiply", [](double a, double b) { return a * b; });
}

Result floatDivide(CommandArguments args, double value) {
  return divide(args, value);
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdFloor), 20, {"floor", "rounddown"}, {},
            {.floating = floatFloor}),
    command(PIPETTE_COMMAND_KEY(PipeCmdCeil), 21, {"ceil", "roundup"}, {}, {.floating = floatCeil}),
    command(PIPETTE_COMMAND_KEY(PipeCmdRound), 22, {"round"},
            {{"PRECISION", ArgKind::NumberText, true, "0"}}, {.floating = floatRound}),
    alsoServes(PipeCmdEquals, {.floating = floatEquals}),
    alsoServes(PipeCmdToInteger, {.floating = floatToInteger}),
    alsoServes(PipeCmdToString, {.floating = floatToString}),
    alsoServes(PipeCmdToFloat, {.floating = floatToFloat}),
    alsoServes(PipeCmdToBoolean, {.floating = floatToBoolean}),
    alsoServes(PipeCmdToNumber, {.floating = floatToFloat}),
    alsoServes(PipeCmdToJSON, {.floating = floatToJSON}),
    alsoServes(PipeCmdAdd, {.floating = floatAdd}),
    alsoServes(PipeCmdSubtract, {.floating = floatSubtract}),
    alsoServes(PipeCmdMultiply, {.floating = floatMultiply}),
    alsoServes(PipeCmdDivide, {.floating = floatDivide}),
};

}  // namespace pipette::data::float_family
