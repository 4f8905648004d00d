// The integer commands: char and the arithmetic, which this family defines (the float family adds
// its functions to the arithmetic), and the integer functions of comparison and the conversions.
//
// The value arrives as a 64-bit signed integer whatever width it had; numeric arguments are read
// with Token::ValueInt, so a float argument is truncated toward zero and a keyword, a quoted
// string or a command word reads as 0. Arithmetic is 64-bit two's complement and wraps on
// overflow: it is computed on uint64_t, where wrapping is defined, and converted back. The two
// quotients that do not fit a signed division (INT64_MIN / -1 and INT64_MIN % -1) are answered
// before dividing.
#include <cstdint>
#include <string>
#include <string_view>

#include "pipette/base/utf8.hpp"
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/commands/scalar_commands.hpp"
#include "pipette/data/text/number_format.hpp"

namespace pipette::data::integer_family {
namespace {

// The string of the one character with code point `value` in UTF-8. A negative value, one above
// U+10FFFF or a surrogate gives U+FFFD; 0 gives one zero byte.
Value character(std::int64_t value) {
  std::string out;
  const bool inRange = value >= 0 && value <= std::int64_t{base::kMaxCodePoint};
  base::appendUtf8(out, inRange ? static_cast<char32_t>(value) : base::kReplacementChar);
  return Value(std::move(out));
}

// Wrapping two's complement arithmetic.
std::int64_t wrappingAdd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrappingSubtract(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrappingMultiply(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// The quotient truncated toward zero; INT64_MIN / -1 wraps to INT64_MIN. REQUIRES: b != 0.
std::int64_t truncatedQuotient(std::int64_t a, std::int64_t b) {
  if (b == -1) return wrappingSubtract(0, a);
  return a / b;
}

// The remainder of the truncated division, with the sign of `a`; anything modulo -1 is 0.
// REQUIRES: b != 0.
std::int64_t truncatedRemainder(std::int64_t a, std::int64_t b) {
  if (b == -1) return 0;
  return a % b;
}

Result compare(CommandArguments args, std::int64_t value) {
  if (args.empty()) return missingComparisonValue();
  return comparisonResult(args, args[0].integer == value);
}

// add, subtract, multiply: `operation` applied to the value and the first argument.
template <class Operation>
Result arithmetic(CommandArguments args, std::int64_t value, std::string_view command,
                  Operation operation) {
  if (args.empty()) return missingArgument(command);
  return Value::Int64(operation(value, args[0].integer));
}

// divide, modulo: as arithmetic, refusing a divisor that reads as 0.
template <class Operation>
Result division(CommandArguments args, std::int64_t value, std::string_view command,
                Operation operation) {
  if (args.empty()) return missingArgument(command);
  const std::int64_t divisor = args[0].integer;
  if (divisor == 0) return Error{"divide by zero", ErrorCode::DivideByZero};
  return Value::Int64(operation(value, divisor));
}

}  // namespace

Result integerEquals(CommandArguments args, std::int64_t value) {
  return compare(args, value);
}

Result integerToInteger(CommandArguments /*args*/, std::int64_t value) {
  return Value::Int64(value);
}

// tostring and tojson.
Result integerToString(CommandArguments /*args*/, std::int64_t value) {
  return Value(formatInteger(value));
}

// tofloat and tonumber.
Result integerToFloat(CommandArguments /*args*/, std::int64_t value) {
  return Value(static_cast<double>(value));
}

Result integerToBoolean(CommandArguments /*args*/, std::int64_t value) {
  return Value(value != 0);
}

Result integerChar(CommandArguments /*args*/, std::int64_t value) {
  return character(value);
}

Result integerAdd(CommandArguments args, std::int64_t value) {
  return arithmetic(args, value, "add", wrappingAdd);
}

Result integerSubtract(CommandArguments args, std::int64_t value) {
  return arithmetic(args, value, "subtract", wrappingSubtract);
}

Result integerMultiply(CommandArguments args, std::int64_t value) {
  return arithmetic(args, value, "multiply", wrappingMultiply);
}

Result integerDivide(CommandArguments args, std::int64_t value) {
  return division(args, value, "divide", truncatedQuotient);
}

Result integerModulo(CommandArguments args, std::int64_t value) {
  return division(args, value, "modulo", truncatedRemainder);
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdChar), 19, {"char", "chr"}, {}, {.integer = integerChar}),
    command(PIPETTE_COMMAND_KEY(PipeCmdAdd), 23, {"add", "+"}, {{"ADDEND", ArgKind::Number}},
            {.integer = integerAdd}),
    command(PIPETTE_COMMAND_KEY(PipeCmdSubtract), 24, {"subtract", "sub", "-"},
            {{"SUBTRAHEND", ArgKind::Number}}, {.integer = integerSubtract}),
    command(PIPETTE_COMMAND_KEY(PipeCmdMultiply), 25, {"multiply", "mul", "*"},
            {{"FACTOR", ArgKind::Number}}, {.integer = integerMultiply}),
    command(PIPETTE_COMMAND_KEY(PipeCmdDivide), 26, {"divide", "div", "/"},
            {{"DIVISOR", ArgKind::Number}}, {.integer = integerDivide}),
    command(PIPETTE_COMMAND_KEY(PipeCmdModulo), 27, {"modulo", "mod", "%"},
            {{"DIVISOR", ArgKind::Number}}, {.integer = integerModulo}),
    alsoServes(PipeCmdEquals, {.integer = integerEquals}),
    alsoServes(PipeCmdToInteger, {.integer = integerToInteger}),
    alsoServes(PipeCmdToString, {.integer = integerToString}),
    alsoServes(PipeCmdToFloat, {.integer = integerToFloat}),
    alsoServes(PipeCmdToBoolean, {.integer = integerToBoolean}),
    alsoServes(PipeCmdToNumber, {.integer = integerToFloat}),
    alsoServes(PipeCmdToJSON, {.integer = integerToString}),
};

}  // namespace pipette::data::integer_family
