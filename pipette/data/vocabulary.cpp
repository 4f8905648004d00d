#include "pipette/data/vocabulary.hpp"

#include <array>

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

constexpr W kEvaluator = "evaluator";
constexpr W kString = "string";
constexpr W kNumbers = "integer, float";
constexpr W kConversions = "string, integer, float, boolean";

constexpr std::array<CommandGroup, 53> kGroups = {{
    {PipeSymbol, "PipeSymbol", kPipe, kEvaluator},
    {PipeCmdDelimiter, "PipeCmdDelimiter", kDelimiter, kEvaluator},
    {PipeCmdStatic, "PipeCmdStatic", kStatic, kEvaluator},
    {PipeCmdIndex, "PipeCmdIndex", kIndex, kEvaluator},
    {PipeReflectionIsNil, "PipeReflectionIsNil", kIsNil, kEvaluator},
    {PipeCmdNop, "PipeCmdNop", kNop, kString},
    {PipeCmdEquals, "PipeCmdEquals", kEquals, "string, integer, float, boolean, nil"},
    {PipeCmdEmpty, "PipeCmdEmpty", kEmpty, kString},
    {PipeCmdNot, "PipeCmdNot", kNot, "boolean"},
    {PipeCmdToInteger, "PipeCmdToInteger", kToInteger, kConversions},
    {PipeCmdToString, "PipeCmdToString", kToString, kConversions},
    {PipeCmdToFloat, "PipeCmdToFloat", kToFloat, kConversions},
    {PipeCmdToBoolean, "PipeCmdToBoolean", kToBoolean, kConversions},
    {PipeCmdToNumber, "PipeCmdToNumber", kToNumber, kConversions},
    {PipeCmdToJSON, "PipeCmdToJSON", kToJSON, "string, integer, float, boolean, nil, map"},
    {PipeCmdFromJSON, "PipeCmdFromJSON", kFromJSON, kString},
    {PipeCmdToUpper, "PipeCmdToUpper", kToUpper, kString},
    {PipeCmdToLower, "PipeCmdToLower", kToLower, kString},
    {PipeCmdChar, "PipeCmdChar", kChar, "integer"},
    {PipeCmdFloor, "PipeCmdFloor", kFloor, "float"},
    {PipeCmdCeil, "PipeCmdCeil", kCeil, "float"},
    {PipeCmdRound, "PipeCmdRound", kRound, "float"},
    {PipeCmdAdd, "PipeCmdAdd", kAdd, kNumbers},
    {PipeCmdSubtract, "PipeCmdSubtract", kSubtract, kNumbers},
    {PipeCmdMultiply, "PipeCmdMultiply", kMultiply, kNumbers},
    {PipeCmdDivide, "PipeCmdDivide", kDivide, kNumbers},
    {PipeCmdModulo, "PipeCmdModulo", kModulo, "integer"},
    {PipeCmdUrlEncode, "PipeCmdUrlEncode", kUrlEncode, kString},
    {PipeCmdUrlDecode, "PipeCmdUrlDecode", kUrlDecode, kString},
    {PipeCmdRawUrlEncode, "PipeCmdRawUrlEncode", kRawUrlEncode, kString},
    {PipeCmdUCFirst, "PipeCmdUCFirst", kUCFirst, kString},
    {PipeCmdUCWords, "PipeCmdUCWords", kUCWords, kString},
    {PipeCmdLength, "PipeCmdLength", kLength, kString},
    {PipeCmdBase64Encode, "PipeCmdBase64Encode", kBase64Encode, kString},
    {PipeCmdBase64Decode, "PipeCmdBase64Decode", kBase64Decode, kString},
    {PipeCmdHTMLSpecialChars, "PipeCmdHTMLSpecialChars", kHTMLSpecialChars, kString},
    {PipeCmdHTMLEntityEncode, "PipeCmdHTMLEntityEncode", kHTMLEntityEncode, kString},
    {PipeCmdHTMLEntityDecode, "PipeCmdHTMLEntityDecode", kHTMLEntityDecode, kString},
    {PipeCmdPlaintext, "PipeCmdPlaintext", kPlaintext, kString},
    {PipeCmdTrim, "PipeCmdTrim", kTrim, kString},
    {PipeCmdMD5, "PipeCmdMD5", kMD5, kString},
    {PipeCmdSHA1, "PipeCmdSHA1", kSHA1, kString},
    {PipeCmdSHA256, "PipeCmdSHA256", kSHA256, kString},
    {PipeCmdStringPad, "PipeCmdStringPad", kStringPad, kString},
    {PipeCmdStringRepeat, "PipeCmdStringRepeat", kStringRepeat, kString},
    {PipeCmdReverse, "PipeCmdReverse", kReverse, kString},
    {PipeCmdSubstring, "PipeCmdSubstring", kSubstring, kString},
    {PipeCmdWordwrap, "PipeCmdWordwrap", kWordwrap, kString},
    {PipeCmdPrefix, "PipeCmdPrefix", kPrefix, kString},
    {PipeCmdSuffix, "PipeCmdSuffix", kSuffix, kString},
    {PipeCmdSplit, "PipeCmdSplit", kSplit, kString},
    {PipeCmdReplace, "PipeCmdReplace", kReplace, kString},
    {PipeCmdJoin, "PipeCmdJoin", kJoin, "none"},
}};

// The groups laid out once, when the program is compiled; initTokenizer still files every word
// afresh for each configuration it builds.
constexpr auto kVocabulary =
    tokenizer::makeStaticVocabulary<tokenizer::staticWordCount(kGroups),
                                    tokenizer::staticGroupCount(kGroups)>(kGroups);

}  // namespace

std::span<const CommandGroup> commandGroups() noexcept { return kGroups; }

std::unique_ptr<tokenizer::Tokenizer> initTokenizer() {
  auto parser = tokenizer::Tokenizer::New();
  parser->AllowKeywordUnderscore().AllowNumbersInKeyword();
  // The 53 groups in order, as 53 DefineTokens calls would define them. The words are constants
  // of this file, so the configuration refers to them without copies.
  parser->DefineStaticVocabulary(kVocabulary);
  parser->DefineStringToken(PipeQuote, "\"", "\"").SetEscapeSymbol(tokenizer::BackSlash);
  return parser;
}

}  // namespace pipette::data
