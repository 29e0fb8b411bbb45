/*
 * Finds compiled-in page files by exact URL path and unpacks their Brotli data on request; the
 * lookup scans the generated table from the front and hands out pointers into it, so callers own
 * nothing.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>

namespace velltax::assets {

// Filled in by the generated table source (see generate_asset_table.cpp).
namespace generated {
extern const Asset table[];
extern const std::size_t table_size;
}  // namespace generated

std::span<const Asset> all_assets() { return {generated::table, generated::table_size}; }

const Asset* find_asset(std::string_view path) {
  for (const Asset& asset : all_assets())
    if (asset.path == path) return &asset;
  return nullptr;
}

std::optional<std::string> decompressed(const Asset& asset) {
  std::string out(asset.size, '\0');
  std::size_t size = out.size();
  auto result = BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // `size` now holds the bytes written, so data that unpacks to less than the recorded size is
  // refused, not returned with trailing zeros.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) return std::nullopt;
  return out;
}

std::string_view content_type(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  return {};
}


}  // namespace velltax::assets
