/*
 * Turns the parsed options into a program ready to run over records, and into the list of inputs
 * to read. The pipes are first gathered in one fixed order, then compiled into a list with the
 * same indexes, and the program is built by walking that order again. Without --lenient the
 * program points into the compiled list, so both are kept together in the caller's PreparedLines.
 * Diagnostics and usage errors are appended to a string that the caller writes out.
 */
#include "cli/lines/prepare.hpp"

#include <algorithm>

#include "cli/diagnostics.hpp"
#include "cli/exit_status.hpp"
#include "cli/help.hpp"
#include "cli/output.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli {

// The order here is a contract with buildProgram, which takes the pipes back by position: --where,
// --set, columns or the single pipe, then --count-by or --sum. A new kind of pipe must be added at
// the same place in both.
std::vector<GivenPipe> pipesOf(const Options& options) {
  std::vector<GivenPipe> pipes;
  for (std::size_t i = 0; i < options.where.size(); ++i) {
    std::string label = "--where";
    // Numbered only when there are several: one condition is "--where", two are "--where 1" and
    // "--where 2".
    if (options.where.size() > 1) label += " " + std::to_string(i + 1);
    pipes.push_back({options.where[i], "--where ", std::move(label)});
  }
  for (const SetOption& set : options.set) {
    pipes.push_back({set.pipe, "--set " + set.key + "=", "--set " + set.key});
  }
  if (!options.columns.empty()) {
    for (std::size_t i = 0; i < options.columns.size(); ++i) {
      std::string label = options.columns.size() > 1 ? "column " + std::to_string(i + 1) : "";
      pipes.push_back({options.columns[i], options.columns.size() > 1 ? "-e " : "", label});
    }
  } else if (options.pipe) {
    pipes.push_back({*options.pipe, "", ""});
  }
  if (options.countBy) pipes.push_back({*options.countBy, "--count-by ", "--count-by"});
  if (options.sum) pipes.push_back({*options.sum, "--sum ", "--sum"});
  return pipes;
}

// Goes on after a pipe that fails, so that one run reports the errors of them all. Each pipe adds
// one entry, failed or not, which keeps compiled[i] the result of pipes[i]. Diagnostics of pipes
// that compile are appended too.
bool compileAll(const std::vector<GivenPipe>& pipes, const data::Commands& commands,
                std::vector<data::Compilation>& compiled, std::string& messages, Style style) {
  bool ok = true;
  for (const GivenPipe& pipe : pipes) {
    compiled.push_back(data::Compile(pipe.text, commands));
    for (const data::Diagnostic& d : compiled.back().diagnostics) {
      appendDiagnostic(messages, d, pipe.text, style, pipe.given, pipe.label);
    }
    ok = ok && compiled.back().ok();
  }
  return ok;
}

void appendWhereWarnings(const std::vector<GivenPipe>& pipes,
                         const std::vector<data::Compilation>& compiled, std::string& messages,
                         Style style) {
  for (std::size_t i = 0; i < pipes.size() && i < compiled.size(); ++i) {
    // A compilation that failed may have no pipe to look into, so it is passed over before the
    // dereference below.
    if (!pipes[i].given.starts_with("--where") || !compiled[i].ok()) continue;
    const data::Pipe& pipe = *compiled[i].pipe;
    const std::size_t last = pipe.commandCount();
    if (last == 0) continue;
    // Commands are numbered from 1, so the count is also the number of the last one, which decides
    // what the pipe yields. "index:level" is warned about, but "index:level | eq:x" ends in eq and
    // is not.
    const auto [offset, length] = pipe.commandSpan(last);
    const std::string_view command = std::string_view(pipe.text()).substr(offset, length);
    // Without a colon, find gives npos and the whole command is the word.
    const std::string_view word = command.substr(0, command.find(':'));
    if (word != "index" && word != "static") continue;
    data::Diagnostic d;
    d.severity = data::Severity::Warning;
    d.message = word == "index"
                    ? "a lookup compared by nothing: --where keeps a record only when its pipe "
                      "yields the boolean true; compare it ('| eq:VALUE')"
                    : "static gives a string, never the boolean true: --where keeps no record";
    d.offset = offset;
    d.length = length;
    d.command = last;
    appendDiagnostic(messages, d, pipes[i].text, style, pipes[i].given, pipes[i].label);
  }
}

namespace {

// The program of the lines mode, over the pipes as compiled (none with --lenient). Fails with a
// usage error when two KEYs of --set name one member.
bool buildProgram(const Options& options, const std::vector<GivenPipe>& pipes,
                  const std::vector<data::Compilation>& compiled, LinesProgram& program,
                  std::string& error) {
  program.strictSet = options.strictSet;
  program.form = options.form;
  program.missing = options.missing;
  const auto pipeAt = [&](std::size_t i) {
    return LinesPipe{compiled.empty() ? nullptr : &*compiled[i].pipe, pipes[i].text,
                     pipes[i].label};
  };
  // Runs through the pipes in the order of pipesOf, and is not reset between the loops.
  std::size_t i = 0;
  for (; i < options.where.size(); ++i) program.where.push_back(pipeAt(i));
  // No two paths may name one member, or one a member inside the other's (both set, or one set
  // and one taken out: which would hold?); two taken out may lie one inside the other.
  const auto overlap = [&](const SetField& field, std::string_view what) {
    for (const SetField& other : program.set) {
      if (!field.path.within(other.path) && !other.path.within(field.path)) continue;
      // One path is known to lie within the other here, so their lengths tell the cases apart:
      // equal is the same member, longer is inside, shorter holds it.
      error =
          std::string(what) + data::quote(field.path.text) +
          (field.path.parts.size() == other.path.parts.size()  ? " names the same member as --set "
           : field.path.parts.size() > other.path.parts.size() ? " lies inside --set "
                                                               : " holds --set ") +
          data::quote(other.path.text);
      return true;
    }
    return false;
  };
  for (const SetOption& set : options.set) {
    SetField field{pipeAt(i++), set.path};
    if (overlap(field, "--set ")) return false;
    program.set.push_back(std::move(field));
  }
  for (const SetPath& path : options.remove) {
    // A member taken out has no pipe, so i does not move.
    SetField field{{}, path};
    if (overlap(field, "--delete ")) return false;
    // A member inside one taken out goes with it.
    const auto inside = [&](const SetField& other) { return field.path.within(other.path); };
    if (std::any_of(program.removed.begin(), program.removed.end(), inside)) continue;
    // The reverse case: after --delete of a.b, a --delete of a replaces it. No path left in the
    // list lies within another.
    std::erase_if(program.removed,
                  [&](const SetField& other) { return other.path.within(field.path); });
    program.removed.push_back(std::move(field));
  }
  program.columnFormat = options.columnFormat;
  program.header = options.header;
  if (!options.columns.empty()) {
    for (std::size_t c = 0; c < options.columns.size(); ++c) program.columns.push_back(pipeAt(i++));
  } else if (options.pipe || options.countBy || options.sum) {
    // With one --where and only --count-by, i is 1 here and pipes[1] is the pipe of --count-by.
    program.pipe = pipeAt(i);
  }
  if (options.countBy) program.aggregate = AggregateKind::kCountBy;
  if (options.sum) program.aggregate = AggregateKind::kSum;
  return true;
}

}  // namespace

int prepareLines(const Options& options, Style style, PreparedLines& prepared,
                 std::string& messages) {
  const std::vector<GivenPipe> pipes = pipesOf(options);
  // With --lenient the compiled list stays empty, which makes pipeAt give a null pipe and leave
  // only the text to run.
  if (!options.lenient) {
    prepared.compiled.reserve(pipes.size());
    if (!compileAll(pipes, compileCommands(options), prepared.compiled, messages, style))
      return kExitInvalidPipe;
  }
  std::string error;
  // The program keeps addresses of elements of prepared.compiled, so nothing may be added to that
  // list from here on.
  if (!buildProgram(options, pipes, prepared.compiled, prepared.program, error)) {
    messages.append("pipette: ");
    appendMessageText(messages, error);
    messages.append("\n").append(kUsageHint);
    return kExitTrouble;
  }
  prepared.program.style = style;
  return kExitOk;
}

LinesInputOptions inputsOf(const Options& options) {
  LinesInputOptions inputs;
  if (options.files.empty()) {
    inputs.paths.push_back(options.input.value_or("-"));
  } else {
    inputs.paths = options.files;
    inputs.named = true;
  }
  return inputs;
}

}  // namespace pipette::cli
