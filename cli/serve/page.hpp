// page.hpp: the files of the playground's page, embedded into the tool when it is built.
//
// Internal to the pipette tool. The page, its script and its style sheet are files of the
// repository (web/playground/); the build turns them into a source of byte arrays
// (cmake/embed_files.cmake), so that `pipette serve` reads no file and fetches nothing.
#pragma once

#include <span>
#include <string_view>

namespace pipette::cli::serve {

struct PageFile {
  std::string_view path;         // as requested: "/", "/app.js", "/style.css"
  std::string_view contentType;  // "text/html; charset=utf-8", ...
  std::string_view body;
};

// Every file of the page; defined by the generated source.
[[nodiscard]] std::span<const PageFile> pageFiles() noexcept;

}  // namespace pipette::cli::serve
