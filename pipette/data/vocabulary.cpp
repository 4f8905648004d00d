#include "pipette/data/vocabulary.hpp"

#include <array>
#include <cstdint>

#include "pipette/data/commands/commands.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/tokenizer/internal/static_vocabulary.hpp"

namespace pipette::data {
namespace {

using W = std::string_view;

constexpr W kPipe[] = {"|"};
constexpr W kDelimiter[] = {":"};
constexpr W kStatic[] = {"static"};
constexpr W kIndex[] = {"index", "dataset"};
constexpr W kIsNil[] = {"isnull", "isnil"};
constexpr W kNop[] = {"nop"};
constexpr W kEquals[] = {"eq", "equals", "equal", "?"};
constexpr W kEmpty[] = {"empty"};
constexpr W kNot[] = {"not", "!"};
constexpr W kToInteger[] = {"tointeger", "int", "toint"};
constexpr W kToString[] = {"tostring", "str"};
constexpr W kToFloat[] = {"tofloat", "float"};
constexpr W kToBoolean[] = {"toboolean", "tobool", "bool"};
constexpr W kToNumber[] = {"tonumber", "number"};
constexpr W kToJSON[] = {"tojson", "json", "encodejson", "jsonencode"};
constexpr W kFromJSON[] = {"fromjson", "decodejson", "jsondecode"};
constexpr W kToUpper[] = {"toupper", "upper", "strtoupper"};
constexpr W kToLower[] = {"tolower", "lower", "strtolower"};
constexpr W kChar[] = {"char", "chr"};
constexpr W kFloor[] = {"floor", "rounddown"};
constexpr W kCeil[] = {"ceil", "roundup"};
constexpr W kRound[] = {"round"};
constexpr W kAdd[] = {"add", "+"};
constexpr W kSubtract[] = {"subtract", "sub", "-"};
constexpr W kMultiply[] = {"multiply", "mul", "*"};
constexpr W kDivide[] = {"divide", "div", "/"};
constexpr W kModulo[] = {"modulo", "mod", "%"};
constexpr W kUrlEncode[] = {"urlencoded", "urlencode", "url_encode"};
constexpr W kUrlDecode[] = {"urldecoded", "urldecoded", "url_decode"};
constexpr W kRawUrlEncode[] = {"rawurlencode", "rawurlencoded"};
constexpr W kUCFirst[] = {"ucfirst", "ucfirst"};
constexpr W kUCWords[] = {"ucwords", "ucwords"};
constexpr W kLength[] = {"length", "len"};
constexpr W kBase64Encode[] = {"base64encode", "base64_encode", "base64"};
constexpr W kBase64Decode[] = {"base64decode", "base64_decode"};
constexpr W kHTMLSpecialChars[] = {"htmlspecialchars", "html_special_chars"};
constexpr W kHTMLEntityEncode[] = {"htmlentities", "html_entity_encode"};
constexpr W kHTMLEntityDecode[] = {"html_entity_decode", "html_entity_decode"};
constexpr W kPlaintext[] = {"plaintext", "text", "plain", "strip_tags"};
constexpr W kTrim[] = {"trim"};
constexpr W kMD5[] = {"md5"};
constexpr W kSHA1[] = {"sha1"};
constexpr W kSHA256[] = {"sha256"};
constexpr W kStringPad[] = {"strpad", "stringpad"};
constexpr W kStringRepeat[] = {"strrepeat", "stringrepeat"};
constexpr W kReverse[] = {"reverse", "strrev"};
constexpr W kSubstring[] = {"substr", "substring"};
constexpr W kWordwrap[] = {"wordwrap"};
constexpr W kPrefix[] = {"prefix"};
constexpr W kSuffix[] = {"suffix"};
constexpr W kSplit[] = {"split"};
constexpr W kReplace[] = {"replace"};
constexpr W kJoin[] = {"join"};

// The arguments of the commands that take any.
using A = Argument;
constexpr std::string_view kPadTypes[] = {"left", "right", "both"};
constexpr A kStaticArgs[] = {{"TEXT", ArgKind::FreeText, true}};
constexpr A kIndexArgs[] = {{"KEY", ArgKind::Text}};
constexpr A kAffixArgs[] = {{"TEXT", ArgKind::Text}};
constexpr A kEmptyArgs[] = {{"IF_EMPTY", ArgKind::Text, true},
                            {"IF_NOT_EMPTY", ArgKind::Text, true}};
constexpr A kEqualsArgs[] = {{"VALUE", ArgKind::Literal},
                             {"IF_EQUAL", ArgKind::Text, true},
                             {"IF_DIFFERENT", ArgKind::Text, true}};
constexpr A kSplitArgs[] = {{"SEPARATOR", ArgKind::Text}};
constexpr A kReplaceArgs[] = {{"SEARCH", ArgKind::Text}, {"REPLACEMENT", ArgKind::Text}};
constexpr A kPadArgs[] = {{"LENGTH", ArgKind::Integer},
                          {"PAD", ArgKind::Text, true, "\" \""},
                          {"TYPE", ArgKind::Word, true, "right", kPadTypes}};
constexpr A kRepeatArgs[] = {{"COUNT", ArgKind::Integer}};
constexpr A kSubstringArgs[] = {{"START", ArgKind::Integer}, {"LENGTH", ArgKind::Integer, true}};
constexpr A kWordwrapArgs[] = {{"WIDTH", ArgKind::Integer},
                               {"BREAK", ArgKind::Text, true, "\"\\n\""}};
constexpr A kRoundArgs[] = {{"PRECISION", ArgKind::NumberText, true, "0"}};
constexpr A kAddArgs[] = {{"ADDEND", ArgKind::Number}};
constexpr A kSubtractArgs[] = {{"SUBTRAHEND", ArgKind::Number}};
constexpr A kMultiplyArgs[] = {{"FACTOR", ArgKind::Number}};
constexpr A kDivideArgs[] = {{"DIVISOR", ArgKind::Number}};
constexpr std::span<const A> kNone;

using C = BuiltinCommand;
using F = KindFunctions;
constexpr CommandRole kStructure = CommandRole::Structure;
constexpr CommandRole kEvaluator = CommandRole::Evaluator;

// One string function.
constexpr F onString(StringCommand f) {
  return F{.string = f};
}
// The conversions, served by strings, integers, floats and booleans.
constexpr F conversion(StringCommand s, IntegerCommand i, FloatCommand f, BooleanCommand b) {
  return F{.string = s, .integer = i, .floating = f, .boolean = b};
}
// The arithmetic, served by integers and floats.
constexpr F arithmetic(IntegerCommand i, FloatCommand f) {
  return F{.integer = i, .floating = f};
}

// Every built-in command, in the order the vocabulary defines its words.
constexpr std::array<C, 53> kCommands = {{
    {PipeSymbol, "PipeSymbol", kPipe, kNone, {}, kStructure},
    {PipeCmdDelimiter, "PipeCmdDelimiter", kDelimiter, kNone, {}, kStructure},
    {PipeCmdStatic, "PipeCmdStatic", kStatic, kStaticArgs, {}, kEvaluator},
    {PipeCmdIndex, "PipeCmdIndex", kIndex, kIndexArgs, {}, kEvaluator},
    {PipeReflectionIsNil, "PipeReflectionIsNil", kIsNil, kNone, {}, kEvaluator},
    {PipeCmdNop, "PipeCmdNop", kNop, kNone, onString(stringUnchanged)},
    {PipeCmdEquals, "PipeCmdEquals", kEquals, kEqualsArgs,
     F{.string = stringEquals,
       .integer = integerEquals,
       .floating = floatEquals,
       .boolean = booleanEquals,
       .nil = nilEquals}},
    {PipeCmdEmpty, "PipeCmdEmpty", kEmpty, kEmptyArgs, onString(stringEmpty)},
    {PipeCmdNot, "PipeCmdNot", kNot, kNone, F{.boolean = booleanNot}},
    {PipeCmdToInteger, "PipeCmdToInteger", kToInteger, kNone,
     conversion(stringToInteger, integerToInteger, floatToInteger, booleanToInteger)},
    {PipeCmdToString, "PipeCmdToString", kToString, kNone,
     conversion(stringUnchanged, integerToString, floatToString, booleanToString)},
    {PipeCmdToFloat, "PipeCmdToFloat", kToFloat, kNone,
     conversion(stringToFloat, integerToFloat, floatToFloat, booleanToFloat)},
    {PipeCmdToBoolean, "PipeCmdToBoolean", kToBoolean, kNone,
     conversion(stringToBoolean, integerToBoolean, floatToBoolean, booleanToBoolean)},
    {PipeCmdToNumber, "PipeCmdToNumber", kToNumber, kNone,
     conversion(stringToFloat, integerToFloat, floatToFloat, booleanToInteger)},
    {PipeCmdToJSON, "PipeCmdToJSON", kToJSON, kNone,
     F{.string = stringToJSON,
       .integer = integerToString,
       .floating = floatToJSON,
       .boolean = booleanToString,
       .nil = nilToJSON,
       .map = mapToJSONCommand}},
    {PipeCmdFromJSON, "PipeCmdFromJSON", kFromJSON, kNone, onString(stringFromJSON)},
    {PipeCmdToUpper, "PipeCmdToUpper", kToUpper, kNone, onString(stringToUpper)},
    {PipeCmdToLower, "PipeCmdToLower", kToLower, kNone, onString(stringToLower)},
    {PipeCmdChar, "PipeCmdChar", kChar, kNone, F{.integer = integerChar}},
    {PipeCmdFloor, "PipeCmdFloor", kFloor, kNone, F{.floating = floatFloor}},
    {PipeCmdCeil, "PipeCmdCeil", kCeil, kNone, F{.floating = floatCeil}},
    {PipeCmdRound, "PipeCmdRound", kRound, kRoundArgs, F{.floating = floatRound}},
    {PipeCmdAdd, "PipeCmdAdd", kAdd, kAddArgs, arithmetic(integerAdd, floatAdd)},
    {PipeCmdSubtract, "PipeCmdSubtract", kSubtract, kSubtractArgs,
     arithmetic(integerSubtract, floatSubtract)},
    {PipeCmdMultiply, "PipeCmdMultiply", kMultiply, kMultiplyArgs,
     arithmetic(integerMultiply, floatMultiply)},
    {PipeCmdDivide, "PipeCmdDivide", kDivide, kDivideArgs, arithmetic(integerDivide, floatDivide)},
    {PipeCmdModulo, "PipeCmdModulo", kModulo, kDivideArgs, F{.integer = integerModulo}},
    {PipeCmdUrlEncode, "PipeCmdUrlEncode", kUrlEncode, kNone, onString(stringUrlEncode)},
    {PipeCmdUrlDecode, "PipeCmdUrlDecode", kUrlDecode, kNone, onString(stringUrlDecode)},
    {PipeCmdRawUrlEncode, "PipeCmdRawUrlEncode", kRawUrlEncode, kNone,
     onString(stringRawUrlEncode)},
    {PipeCmdUCFirst, "PipeCmdUCFirst", kUCFirst, kNone, onString(stringUpperFirst)},
    {PipeCmdUCWords, "PipeCmdUCWords", kUCWords, kNone, onString(stringUpperWords)},
    {PipeCmdLength, "PipeCmdLength", kLength, kNone, onString(stringLength)},
    {PipeCmdBase64Encode, "PipeCmdBase64Encode", kBase64Encode, kNone,
     onString(stringBase64Encode)},
    {PipeCmdBase64Decode, "PipeCmdBase64Decode", kBase64Decode, kNone,
     onString(stringBase64Decode)},
    {PipeCmdHTMLSpecialChars, "PipeCmdHTMLSpecialChars", kHTMLSpecialChars, kNone,
     onString(stringHTMLSpecialChars)},
    {PipeCmdHTMLEntityEncode, "PipeCmdHTMLEntityEncode", kHTMLEntityEncode, kNone,
     onString(stringHTMLUnescape)},
    {PipeCmdHTMLEntityDecode, "PipeCmdHTMLEntityDecode", kHTMLEntityDecode, kNone,
     onString(stringHTMLUnescape)},
    {PipeCmdPlaintext, "PipeCmdPlaintext", kPlaintext, kNone, onString(stringPlaintext)},
    {PipeCmdTrim, "PipeCmdTrim", kTrim, kNone, onString(stringTrim)},
    {PipeCmdMD5, "PipeCmdMD5", kMD5, kNone, onString(stringMD5)},
    {PipeCmdSHA1, "PipeCmdSHA1", kSHA1, kNone, onString(stringSHA1)},
    {PipeCmdSHA256, "PipeCmdSHA256", kSHA256, kNone, onString(stringSHA256)},
    {PipeCmdStringPad, "PipeCmdStringPad", kStringPad, kPadArgs, onString(stringPad)},
    {PipeCmdStringRepeat, "PipeCmdStringRepeat", kStringRepeat, kRepeatArgs,
     onString(stringRepeat)},
    {PipeCmdReverse, "PipeCmdReverse", kReverse, kNone, onString(stringReverse)},
    {PipeCmdSubstring, "PipeCmdSubstring", kSubstring, kSubstringArgs, onString(stringSubstring)},
    {PipeCmdWordwrap, "PipeCmdWordwrap", kWordwrap, kWordwrapArgs, onString(stringWordWrap)},
    {PipeCmdPrefix, "PipeCmdPrefix", kPrefix, kAffixArgs, onString(stringPrefix)},
    {PipeCmdSuffix, "PipeCmdSuffix", kSuffix, kAffixArgs, onString(stringSuffix)},
    {PipeCmdSplit, "PipeCmdSplit", kSplit, kSplitArgs, onString(stringSplit)},
    {PipeCmdReplace, "PipeCmdReplace", kReplace, kReplaceArgs, onString(stringReplace)},
    {PipeCmdJoin, "PipeCmdJoin", kJoin, kNone, {}},
}};

// The "served by" text of a row, built when the program is compiled.
struct ServedBy {
  std::array<char, 48> bytes{};
  std::size_t size = 0;

  constexpr void append(std::string_view text) {
    if (size > 0) {
      bytes.at(size++) = ',';
      bytes.at(size++) = ' ';
    }
    for (const char c : text) bytes.at(size++) = c;
  }
};

constexpr ServedBy servedBy(const C& command) {
  ServedBy text;
  if (command.role != CommandRole::Functions) {
    text.append("evaluator");
    return text;
  }
  const F& f = command.serve;
  if (f.string) text.append("string");
  if (f.integer) text.append("integer");
  if (f.floating) text.append("float");
  if (f.boolean) text.append("boolean");
  if (f.nil) text.append("nil");
  if (f.map) text.append("map");
  if (!f.any()) text.append("none");
  return text;
}

// The groups with their "served by" texts, made on first use rather than when the program is
// compiled: whether a function pointer is null is no constant expression where the compiler may
// not assume that nothing lies at address 0 (g++ with -fsanitize=undefined).
struct Groups {
  std::array<ServedBy, kCommands.size()> servedBy{};
  std::array<CommandGroup, kCommands.size()> groups{};

  Groups() noexcept {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
      servedBy[i] = data::servedBy(kCommands[i]);
      groups[i] = CommandGroup{kCommands[i].key, kCommands[i].constant, kCommands[i].words,
                               std::string_view(servedBy[i].bytes.data(), servedBy[i].size)};
    }
  }
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;
};

// Trivially destructible, so it is never destroyed: usable from destructors at exit.
const Groups& groupsTable() noexcept {
  static const Groups table;
  return table;
}

// The words laid out and filed once, when the program is compiled: every configuration that
// initTokenizer builds refers to them as they stand.
namespace lexer = tokenizer::internal;
constexpr auto kVocabulary =
    lexer::makeStaticVocabulary<lexer::staticWordCount(kCommands),
                                lexer::staticGroupCount(kCommands)>(kCommands);

}  // namespace

std::span<const CommandGroup> commandGroups() noexcept {
  return groupsTable().groups;
}

std::span<const BuiltinCommand> builtinCommands() noexcept {
  return kCommands;
}

constexpr std::array<const BuiltinCommand*, kLastBuiltinKey + 1> kBuiltinCommandOfKey = [] {
  static_assert(PipeCmdModulo == kLastBuiltinKey);
  std::array<const BuiltinCommand*, kLastBuiltinKey + 1> rows{};
  for (const BuiltinCommand& command : kCommands) {
    rows[static_cast<std::size_t>(command.key)] = &command;
  }
  return rows;
}();

std::string_view servedByText(const BuiltinCommand& command) noexcept {
  const auto index = static_cast<std::size_t>(&command - kCommands.data());
  return groupsTable().groups[index].servedBy;
}

std::unique_ptr<tokenizer::Tokenizer> initTokenizer() {
  auto parser = tokenizer::Tokenizer::New();
  parser->AllowKeywordUnderscore().AllowNumbersInKeyword();
  // The 53 groups in order, as 53 DefineTokens calls would define them. The words are constants
  // of this file, so the configuration refers to them without copies.
  lexer::defineStaticVocabulary(*parser, kVocabulary);
  parser->DefineStringToken(PipeQuote, "\"", "\"").SetEscapeSymbol(tokenizer::BackSlash);
  return parser;
}

}  // namespace pipette::data
