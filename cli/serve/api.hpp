// api.hpp: the JSON API of the playground, as functions of a request's body.
//
// Internal to the pipette tool. Each endpoint of `pipette serve` (server.hpp) is one function
// here from the body of the request to the status and JSON body of the response, so that the
// server only routes. Every response is a JSON object; an error is {"error": MESSAGE} with
// status 413 (a pipe, dataset or records over the bounds of limits.hpp), 422 (a body that is not
// the JSON object asked for, a result too large, an evaluation that took too long) or 500 (the
// evaluation could not run). Offsets and lengths are given in bytes of the UTF-8 text and in
// characters ("charOffset", "charLength"), as the library counts them (characterOffset).
//
// Pipes compile against the tool's command set, the extras (docs/extras.md), unless the request
// says "extras": false: then against the built-in commands alone, as `--builtin-only` does.
// "lenient": true evaluates as Transform does, which knows the built-in commands alone.
//
//   POST /api/compile   {"pipe": PIPE, "extras": BOOL}
//     -> {"ok", "diagnostics": [DIAGNOSTIC...], "commands": [{"number", "offset", "length",
//         "charOffset", "charLength"}...] (when it compiles), "fixed": PIPE with every fix
//         applied, or null}
//     DIAGNOSTIC: {"severity", "message", "code", "command", "offset", "length", "charOffset",
//                  "charLength", "fix": {"offset", "length", "charOffset", "charLength",
//                  "replacement"} or null}
//   POST /api/evaluate  {"pipe": PIPE, "dataset": JSON TEXT (optional), "lenient": BOOL, "extras",
//                        "lines": JSON LINES TEXT (optional), "where": PIPE, "set": TEXT
//                        (both optional, with lines)}
//     -> {"ok", "stage": "compile" | "dataset" | "evaluate", "diagnostics": [...] (compiling's),
//         "datasetError": {"message", "offset", "charOffset", "line", "column"} or null,
//         "result": TEXT, "kind": KIND, "json": JSON TEXT or null, "jsonError": MESSAGE or null,
//         "warnings": [DIAGNOSTIC...], "error": DIAGNOSTIC or null}
//     With "lines": {"ok", "stage", "diagnostics", "whereDiagnostics", "setDiagnostics",
//     "records": [{"line", "kept", "ok", "result", "kind", "json", "jsonError", "warnings",
//     "error", "recordError", "whereError"}...]}, one per record (a blank line is none), at most
//     kMaxRecords. "set" holds lines PATH=PIPE, as the tool's --set PATH=PIPE (PATH a member, or
//     one inside others: user.email): then no "pipe" is applied (one given is refused, 422), and
//     the "result" of a record kept is its line with each PATH set to its pipe's result as JSON,
//     every other byte as it was; when one of them fails (or its result has no JSON form, or its
//     path goes through a member that is no object), the line unchanged with that "error". The
//     warnings and the error of a set pipe name its PATH: "set": PATH. "setDiagnostics":
//     [{"line" (of "set"), "name" (PATH), "error" (a line that is no PATH=PIPE, a PATH that
//     cannot be read or clashes with another) or null, "diagnostics"}].
//   GET /api/commands (?extras=0 for the built-in set)
//     -> {"commands": [{"words": [...], "signature", "servedBy", "summary", "extra", "arguments":
//         [{"name", "optional"}...]}...]}: the table `pipette --commands` lists.
#pragma once

#include <string>
#include <string_view>

#include "cli/serve/answer.hpp"
#include "cli/serve/sandbox.hpp"

namespace pipette::cli::serve {

[[nodiscard]] Response compileRequest(std::string_view body);
// Evaluates in a process of `sandbox` under kEvaluationDeadline: that process runs
// answerEvaluation over the body.
[[nodiscard]] Response evaluateRequest(std::string_view body, const Sandbox& sandbox);
// The work of the sandbox's processes: the response to an evaluation's body, its status on the
// first line.
[[nodiscard]] std::string answerEvaluation(std::string_view body);
// The bounds of an evaluation's process, from limits.hpp.
[[nodiscard]] SandboxLimits evaluationLimits();
[[nodiscard]] Response commandsRequest(bool extras);

// Runs the library's lazily built state (the command set, the digests) once, so that the
// processes of evaluations start with it built rather than each building it.
void warmUp();

}  // namespace pipette::cli::serve
