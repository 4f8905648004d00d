/*
 * Answers the playground's requests, mapping a body, or a flag for the command list, to a status
 * and a JSON text. An evaluation crosses processes: evaluateRequest takes a slot and hands the raw
 * body to the sandbox, whose process runs answerEvaluation, and the packed text that comes back is
 * split into status and body again. That body is parsed only in the evaluation's process, while
 * compileRequest parses and compiles in the caller's. warmUp has to run before processes are
 * forked for them to inherit what it builds.
 */
#include "cli/serve/api.hpp"

#include <optional>
#include <semaphore>
#include <string>
#include <tuple>
#include <utility>

#include "cli/serve/limits.hpp"
#include "cli/serve/records.hpp"
#include "pipette/data/json.hpp"

namespace pipette::cli::serve {
namespace {

// The request's JSON object, or the error response to give instead.
struct Request {
  // Null when `error` is set, so callers test `error` first.
  json body;
  std::optional<Response> error;
};

Request parseRequest(std::string_view body) {
  if (body.size() > kMaxBodyBytes) {
    return {{},
            errorResponse(413, "request body too large (more than " +
                                   std::to_string(kMaxBodyBytes) + " bytes)")};
  }
  // With exceptions turned off, bad syntax gives a discarded value. The kind is tested as well,
  // because a text such as [1] parses but is no object.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return {{}, errorResponse(422, "the request body is not a JSON object")};
  }
  return {std::move(parsed), std::nullopt};
}

// The string member `name` of `request` ("" when absent), or an error when it is of another kind
// or longer than `limit` bytes.
std::optional<Response> readText(const json& request, const char* name, std::size_t limit,
                                 std::string& out) {
  const auto member = request.find(name);
  // A null member counts as absent and leaves `out` as the caller set it.
  if (member == request.end() || member->is_null()) return std::nullopt;
  if (!member->is_string()) {
    return errorResponse(422, std::string("\"") + name + "\" must be a string");
  }
  out = member->get<std::string>();
  // The limit applies to the decoded string, not to its escaped form in the body: an escaped line
  // feed takes two bytes there and one here.
  if (out.size() > limit) {
    return errorResponse(413, std::string("\"") + name + "\" too large (" +
                                  std::to_string(out.size()) + " bytes; at most " +
                                  std::to_string(limit) + ")");
  }
  return std::nullopt;
}

// The boolean member `name` of `request`, or `absent` when it has none of that kind.
bool readFlag(const json& request, const char* name, bool absent = false) {
  const auto member = request.find(name);
  // Unlike readText, a member of the wrong kind is no error: "extras": 0 gives the default, just
  // as a missing member does.
  if (member == request.end() || !member->is_boolean()) return absent;
  return member->get<bool>();
}

// Compiles, reads the dataset, then evaluates; "stage" names the step where it ended. A pipe or
// dataset that fails is still a 200 with "ok" false, since the request itself was well formed.
Response evaluateOnce(const EvaluateInput& in) {
  const Prepared prepared = prepare(in.pipe, in.lenient, in.extras);
  json out = json::object();
  out["diagnostics"] = prepared.diagnostics;
  out["datasetError"] = nullptr;
  // A lenient request has no compiled pipe by design, so a missing one is a failure only without
  // lenient.
  if (!in.lenient && !prepared.pipe) {
    out["ok"] = false;
    out["stage"] = "compile";
    return ok(out);
  }
  // The pipe runs over this empty map when the dataset is absent or blank.
  data::Value dataset{data::AnyMap{}};
  const std::size_t mark = byteOrderMarkAt(in.dataset);
  const std::string_view text = std::string_view(in.dataset).substr(mark);
  if (!isBlank(text)) {
    data::Result read = data::ReadJSONDataset(text);
    if (!read.ok()) {
      // The message counts from after the mark, as the tool's; the place is in the whole text.
      data::Error error = *read.error();
      // With a mark of 3 bytes, an error at byte 5 of `text` is at byte 8 of in.dataset, which is
      // what datasetErrorJSON counts lines in.
      error.offset += mark;
      out["ok"] = false;
      out["stage"] = "dataset";
      out["datasetError"] = datasetErrorJSON(error, in.dataset);
      return ok(out);
    }
    dataset = std::move(read).value();
  }
  json evaluated = evaluationJSON(evaluate(prepared.pipe, in.pipe, dataset), in.pipe);
  if (evaluated.contains("tooLarge")) return tooLarge(evaluated["tooLarge"].get<std::size_t>());
  // Adds the evaluation's keys and leaves "diagnostics" and "datasetError" as set above, since
  // evaluationJSON gives neither.
  out.update(evaluated);
  out["stage"] = "evaluate";
  return ok(out);
}

// One of the kConcurrentEvaluations evaluations that run at once, held while it lives.
class EvaluationSlot {
 public:
  // Blocks until a slot is free. The destructor gives it back on every way out of the scope, an
  // exception included.
  EvaluationSlot() { slots().acquire(); }
  ~EvaluationSlot() { slots().release(); }
  // A copy would release the same slot twice and let too many evaluations run.
  EvaluationSlot(const EvaluationSlot&) = delete;
  EvaluationSlot& operator=(const EvaluationSlot&) = delete;

 private:
  static std::counting_semaphore<kConcurrentEvaluations>& slots() {
    static std::counting_semaphore<kConcurrentEvaluations> slots(kConcurrentEvaluations);
    return slots;
  }
};

// The response of the work of a sandbox: its status on the first line, then the body.
std::string packResponse(const Response& response) {
  return std::to_string(response.status) + "\n" + response.body;
}

Response unpackResponse(const std::string& text) {
  const std::size_t newline = text.find('\n');
  // packResponse writes the status before the first line feed, so that must come after one to
  // three characters. "200\n{}" has it at 3: the status grows 2, 20, 200 and the body is "{}".
  // Later line feeds stay in the body.
  if (newline == std::string::npos || newline == 0 || newline > 3) {
    return errorResponse(500, "the evaluation ended without an answer");
  }
  int status = 0;
  for (std::size_t i = 0; i < newline; ++i) status = status * 10 + (text[i] - '0');
  return {status, text.substr(newline + 1)};
}

}  // namespace

Response compileRequest(std::string_view body) {
  Request request = parseRequest(body);
  if (request.error) return *request.error;
  std::string pipe;
  if (auto error = readText(request.body, "pipe", kMaxPipeBytes, pipe)) return *error;
  const bool extras = readFlag(request.body, "extras", true);
  const data::Compilation compiled = data::Compile(pipe, commandSet(extras));
  json out = json::object();
  out["ok"] = compiled.ok();
  out["diagnostics"] = diagnosticsJSON(compiled.diagnostics, pipe);
  json commands = json::array();
  if (compiled.pipe) {
    // Commands are numbered from 1, so the last number equals the count.
    for (std::size_t n = 1; n <= compiled.pipe->commandCount(); ++n) {
      const auto [offset, length] = compiled.pipe->commandSpan(n);
      json command = json::object();
      command["number"] = n;
      addSpan(command, pipe, offset, length);
      commands.push_back(std::move(command));
    }
  }
  out["commands"] = std::move(commands);
  out["fixed"] = nullptr;
  bool anyFix = false;
  for (const data::Diagnostic& d : compiled.diagnostics) anyFix = anyFix || d.fix.has_value();
  // "fixed" stays null when no diagnostic has a fix, and also when applying the fixes fails.
  if (anyFix) {
    const data::Result fixed = data::ApplyFixes(pipe, compiled.diagnostics);
    if (fixed.ok()) out["fixed"] = std::string(fixed.value().asString());
  }
  return ok(out);
}

std::string answerEvaluation(std::string_view body) {
  Request request = parseRequest(body);
  if (request.error) return packResponse(*request.error);
  EvaluateInput in;
  const json& r = request.body;
  // Each tuple points at the member of `in` that readText fills, and the first text refused ends
  // the request. The tuples must all have one type for the braced list to compile, so a new limit
  // needs the type of the others.
  for (const auto& [name, limit, text] :
       {std::tuple{"pipe", kMaxPipeBytes, &in.pipe}, std::tuple{"where", kMaxPipeBytes, &in.where},
        std::tuple{"dataset", kMaxDatasetBytes, &in.dataset},
        std::tuple{"lines", kMaxDatasetBytes, &in.lines},
        std::tuple{"set", kMaxSetBytes, &in.set}}) {
    if (auto error = readText(r, name, limit, *text)) return packResponse(*error);
  }
  in.lenient = readFlag(r, "lenient");
  in.extras = readFlag(r, "extras", true);
  // readText has already refused other kinds, so this separates a string from null or absent. An
  // empty string still selects the lines mode.
  in.hasLines = r.contains("lines") && r["lines"].is_string();
  return packResponse(in.hasLines ? evaluateLines(in) : evaluateOnce(in));
}

SandboxLimits evaluationLimits() {
  // The bounds are given by position, so their order must follow SandboxLimits.
  return {kEvaluationDeadline, kMaxResponseBytes, kEvaluationMemoryBytes, kEvaluationCpuSeconds};
}

Response evaluateRequest(std::string_view body, const Sandbox& sandbox) {
  // An oversized body is refused before it waits for a slot. parseRequest makes the same size test
  // first, so its error is set here.
  if (body.size() > kMaxBodyBytes) return *parseRequest(body).error;
  // Held until the return, over the whole run of the sandbox. The deadline starts when the process
  // is forked, so waiting here does not use it up.
  const EvaluationSlot slot;
  const SandboxOutcome outcome = sandbox.run(body);
  switch (outcome.status) {
    case SandboxStatus::kDone:
      // A finished process may still carry an error status, such as a 413 from readText.
      return unpackResponse(outcome.text);
    case SandboxStatus::kTimedOut:
      return errorResponse(422, "the evaluation took longer than " +
                                    std::to_string(kEvaluationDeadline.count()) +
                                    " ms and was stopped");
    case SandboxStatus::kTooLarge:
      return errorResponse(422, "the response grew past " + std::to_string(kMaxResponseBytes) +
                                    " bytes and was stopped");
    case SandboxStatus::kFailed:
      break;
  }
  return errorResponse(500, outcome.text);
}

Response commandsRequest(bool extras) {
  json commands = json::array();
  for (const data::CommandInfo& command : commandSet(extras).List()) {
    json row = json::object();
    json words = json::array();
    for (const std::string_view word : command.words) words.push_back(std::string(word));
    row["words"] = std::move(words);
    row["signature"] = command.signature;
    row["servedBy"] = command.servedBy;
    row["summary"] = std::string(command.summary);
    row["extra"] = command.extra;
    json arguments = json::array();
    for (const data::Argument& argument : command.arguments) {
      // A braced list of pairs that each start with a string becomes a JSON object, not an array.
      arguments.push_back({{"name", std::string(argument.name)}, {"optional", argument.optional}});
    }
    row["arguments"] = std::move(arguments);
    commands.push_back(std::move(row));
  }
  json out = json::object();
  out["commands"] = std::move(commands);
  return ok(out);
}

void warmUp() {
  (void)commandsRequest(true);
  (void)commandsRequest(false);
  EvaluateInput in;
  // Called directly, with no slot or sandbox, so that what gets built stays in this process. The
  // digests run once through the compiled pipe here, and once more leniently below.
  in.pipe = "static:a | md5 | sha1 | sha256 | base64encode | strtoupper";
  in.dataset = R"({"a":[1,2.5,"x"]})";
  (void)evaluateOnce(in);
  in.lenient = true;
  (void)evaluateOnce(in);
}

}  // namespace pipette::cli::serve
