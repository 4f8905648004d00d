// gen_completion: writes the completion script of a shell for the pipette tool.
//
//   pipette-gen-completion bash|zsh|fish OUTPUT
//
// The script is written from the tool's options table and the command set (completion_model.hpp),
// so the build that runs this keeps completion in step with the tool. An unknown shell or an
// output that cannot be written: a message on stderr and exit status 1.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "completion_model.hpp"
#include "completion_scripts.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pipette-gen-completion bash|zsh|fish OUTPUT\n";
    return 1;
  }
  const std::string_view shell = argv[1];
  const pipette::tools::CompletionModel model = pipette::tools::completionModel();
  std::string script;
  if (shell == "bash") {
    script = pipette::tools::bashScript(model);
  } else if (shell == "zsh") {
    script = pipette::tools::zshScript(model);
  } else if (shell == "fish") {
    script = pipette::tools::fishScript(model);
  } else {
    std::cerr << "pipette-gen-completion: no completion for the shell " << shell << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << script;
  out.close();
  if (!out) {
    std::cerr << "pipette-gen-completion: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
