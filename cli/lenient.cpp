#include "cli/lenient.hpp"

#include <string>
#include <utility>

#include "pipette/data/transformer.hpp"

namespace pipette::cli {
namespace {

data::Diagnostic aboutNoPart(data::Severity severity, const data::Error& error) {
  return data::Diagnostic{severity, error.message, 0, 0, 0, error.code};
}

}  // namespace

data::Evaluation evaluateLeniently(const data::Value& dataset, std::string_view pipe) {
  data::Transformer transformer = data::NewTransformer(dataset.anyMapPtr());
  data::Evaluation evaluation;
  evaluation.result = transformer.Transform(pipe);
  for (const data::Error& warning : transformer.errors()) {
    evaluation.warnings.push_back(aboutNoPart(data::Severity::Warning, warning));
  }
  // A failure is the result's error, about no one command (Evaluation::error() shows it so).
  return evaluation;
}

}  // namespace pipette::cli
