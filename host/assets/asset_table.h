#pragma once
// The page files compiled into the program, looked up by URL path.
// No GTK here: the shell serves what this answers.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velltax::assets {

struct Asset {
  std::string_view path;  // absolute URL path, e.g. "/index.html"
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // size once decompressed
};

// Every file of the table, "/index.html" first.
std::span<const Asset> all_assets();

// The entry for exactly this URL path, or nullptr: no fallback to the document.
const Asset* find_asset(std::string_view path);

// The file's bytes; nothing when the stored data does not decode to its recorded size.
std::optional<std::string> decompressed(const Asset& asset);

// "text/html", "text/javascript" or "text/css" by extension; empty for anything else.
std::string_view content_type(std::string_view path);

}  // namespace velltax::assets
