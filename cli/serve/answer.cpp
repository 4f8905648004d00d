/*
 * Turns what the data library returns into the JSON texts and responses that the endpoints send,
 * and runs a pipe in the way a request asks. Spans go through addSpan, which puts character counts
 * beside byte offsets, so diagnostics and their fixes are placed alike. An evaluation passes
 * through prepare, evaluate and evaluationJSON in that order, and the optional pipe of Prepared
 * carries the choice between compiled and lenient. Only the two command sets of commandSet outlive
 * a call.
 */
#include "cli/serve/answer.hpp"

#include <algorithm>
#include <utility>

#include "cli/lenient.hpp"
#include "cli/serve/limits.hpp"
#include "pipette/data/json.hpp"

namespace pipette::cli::serve {

const data::Commands& commandSet(bool extras) {
  // The first call builds both sets, whichever is asked for, and the references given out stay
  // valid until the process exits.
  static const data::Commands builtin;
  static const data::Commands withExtras = data::Commands::Extras();
  return extras ? withExtras : builtin;
}

std::string dump(const json& value) {
  // The default error handler would throw on bytes that are not UTF-8. The -1 keeps the text on
  // one line.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response ok(const json& value) {
  return {200, dump(value)};
}

void addSpan(json& out, std::string_view text, std::size_t offset, std::size_t length) {
  // The end is clamped to the text: with 10 bytes, offset 8 and length 5 it is 8 + 2 = 10. The
  // inner min keeps the unsigned subtraction from wrapping when the offset lies past the end.
  const std::size_t end = offset + std::min(length, text.size() - std::min(offset, text.size()));
  const std::size_t charOffset = data::characterOffset(text, offset);
  out["offset"] = offset;
  out["length"] = length;
  out["charOffset"] = charOffset;
  out["charLength"] = length == 0 ? 0 : data::characterOffset(text, end) - charOffset;
}

json diagnosticJSON(const data::Diagnostic& d, std::string_view pipe) {
  json out = json::object();
  out["severity"] = std::string(data::to_string(d.severity));
  out["message"] = d.message;
  out["code"] = std::string(data::to_string(d.code));
  out["command"] = d.command;
  addSpan(out, pipe, d.offset, d.length);
  if (d.fix) {
    json fix = json::object();
    addSpan(fix, pipe, d.fix->offset, d.fix->length);
    fix["replacement"] = d.fix->replacement;
    out["fix"] = std::move(fix);
  } else {
    out["fix"] = nullptr;
  }
  return out;
}

json diagnosticsJSON(const std::vector<data::Diagnostic>& diagnostics, std::string_view pipe) {
  json out = json::array();
  for (const data::Diagnostic& d : diagnostics) out.push_back(diagnosticJSON(d, pipe));
  return out;
}

json datasetErrorJSON(const data::Error& error, std::string_view text) {
  const std::size_t offset = std::min(error.offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  json out = json::object();
  out["message"] = error.message;
  out["offset"] = offset;
  out["charOffset"] = data::characterOffset(text, offset);
  out["line"] = line;
  out["column"] = data::characterOffset(text, offset) - data::characterOffset(text, lineStart) + 1;
  return out;
}

json evaluationJSON(const data::Evaluation& evaluation, std::string_view pipe) {
  json out = json::object();
  out["ok"] = evaluation.ok();
  out["warnings"] = diagnosticsJSON(evaluation.warnings, pipe);
  // These keys are set before the first return, so failed and successful answers have the same
  // ones; "tooLarge" exists only past the limit.
  out["error"] = nullptr;
  out["result"] = nullptr;
  out["kind"] = nullptr;
  out["json"] = nullptr;
  out["jsonError"] = nullptr;
  if (!evaluation.ok()) {
    if (const auto error = evaluation.error()) out["error"] = diagnosticJSON(*error, pipe);
    return out;
  }
  const data::Value& value = evaluation.result.value();
  out["kind"] = std::string(data::to_string(value.kind()));
  // A string is measured before it is converted, so one that is too large is not copied; other
  // kinds have a size only once converted.
  if (value.kind() == data::Kind::String && value.asString().size() > kMaxResultBytes) {
    out["ok"] = false;
    out["tooLarge"] = value.asString().size();
    return out;
  }
  std::string text = data::to_string(value);
  if (text.size() > kMaxResultBytes) {
    out["ok"] = false;
    out["tooLarge"] = text.size();
    return out;
  }
  out["result"] = std::move(text);
  const data::Result written = data::WriteJSON(value);
  if (written.ok()) {
    out["json"] = std::string(written.value().asString());
  } else {
    // "ok" stays true here: the text result stands even when the value has no JSON form.
    out["jsonError"] = std::string(written.message());
  }
  return out;
}

Prepared prepare(const std::string& pipe, bool lenient, bool extras) {
  Prepared prepared;
  if (lenient) return prepared;
  data::Compilation compiled = data::Compile(pipe, commandSet(extras));
  prepared.diagnostics = diagnosticsJSON(compiled.diagnostics, pipe);
  prepared.pipe = std::move(compiled.pipe);
  return prepared;
}

data::Evaluation evaluate(const std::optional<data::Pipe>& pipe, const std::string& text,
                          const data::Value& dataset) {
  // An empty pipe means lenient, and a failed compile leaves it empty too. Callers must therefore
  // stop on a failed compile first, as evaluateOnce does, or the text would run leniently.
  return pipe ? pipe->Evaluate(dataset) : evaluateLeniently(dataset, text);
}

std::size_t byteOrderMarkAt(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

Response tooLarge(std::size_t size) {
  return errorResponse(422, "result too large (" + std::to_string(size) +
                                " bytes; the playground shows at most " +
                                std::to_string(kMaxResultBytes) + ")");
}
Response errorResponse(int status, std::string_view message) {
  json out = json::object();
  out["error"] = std::string(message);
  return {status, dump(out)};
}

}  // namespace pipette::cli::serve
