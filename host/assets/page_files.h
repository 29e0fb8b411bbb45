#pragma once
// Build-time side of the embedded page: which files the document refers to,
// their compression and the script digest. Used by the table generator and its tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velltax::assets {

// What the page document asks for, as absolute URL paths in document order.
struct DocumentRefs {
  std::vector<std::string> module_scripts;  // src of each <script type="module">
  std::vector<std::string> stylesheets;     // href of each <link rel="stylesheet">
  std::vector<std::string> others;          // any other local src= or href=
};

DocumentRefs document_refs(std::string_view html);

// The one module script and one stylesheet under "/assets/" that the document must load,
// or the reason it does not fit.
struct PageFiles {
  std::string script;
  std::string stylesheet;
};
base::Result<PageFiles> page_files(const DocumentRefs& refs);

// Every file of the build besides the document, as URL paths in the table's order: the
// document's script and stylesheet, then the other files sorted (the scripts the page
// loads when it first needs them), or the reason the build cannot be served as it is.
// `built` holds each file's path relative to the build folder, "/"-separated.
base::Result<std::vector<std::string>> table_files(const PageFiles& page, std::vector<std::string> built);

// Brotli at the best quality; empty optional when the encoder fails.
std::optional<std::string> brotli_compress(std::string_view bytes);

}  // namespace velltax::assets
