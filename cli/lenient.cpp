#include "cli/lenient.hpp"

#include <string>
#include <utility>

#include "pipette/data/transformer.hpp"

namespace pipette::cli {
namespace {

data::Diagnostic aboutNoPart(data::Severity severity, std::string message) {
  return data::Diagnostic{severity, std::move(message), 0, 0, 0};
}

}  // namespace

data::Evaluation evaluateLeniently(const data::Value& dataset, std::string_view pipe) {
  data::Transformer transformer = data::NewTransformer(dataset.anyMapPtr());
  data::Evaluation evaluation;
  evaluation.result = transformer.Transform(pipe);
  for (const data::Error& warning : transformer.errors()) {
    evaluation.warnings.push_back(aboutNoPart(data::Severity::Warning, warning.message));
  }
  if (!evaluation.result.ok()) {
    evaluation.error = aboutNoPart(data::Severity::Error, std::string(evaluation.result.message()));
  }
  return evaluation;
}

}  // namespace pipette::cli
