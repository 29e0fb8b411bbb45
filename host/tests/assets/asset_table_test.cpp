// The table compiled from the page build output.
#include "assets/asset_table.h"

#include <gtest/gtest.h>

#include <set>

#include "assets/page_files.h"

namespace velltax::assets {
namespace {

// A missing asset and one that does not decompress both give "", so a test must check for an empty
// text before it relies on the content.
std::string file(std::string_view path) {
  const Asset* asset = find_asset(path);
  if (!asset) return {};
  return decompressed(*asset).value_or("");
}

// Starts from the document and follows its references, because the built script and stylesheet
// names are not fixed here.
TEST(AssetTable, HoldsTheDocumentTheFilesItLoadsAndTheScriptsThePageFetchesLater) {
  std::string document = file("/index.html");
  ASSERT_FALSE(document.empty());
  auto files = page_files(document_refs(document));
  ASSERT_TRUE(files) << files.error();

  std::set<std::string_view> keys;
  for (const Asset& asset : all_assets()) {
    // insert gives false for a path already in the set, which is how a duplicate entry shows.
    EXPECT_TRUE(keys.insert(asset.path).second) << "twice: " << asset.path;
    EXPECT_TRUE(decompressed(asset)) << asset.path;
    EXPECT_FALSE(content_type(asset.path).empty()) << asset.path;
  }
  EXPECT_EQ(all_assets().front().path, "/index.html");
  for (std::string_view path : {std::string_view("/index.html"), std::string_view(files.value().script),
                                std::string_view(files.value().stylesheet)})
    EXPECT_TRUE(keys.contains(path)) << path;
  // The raw view's editor, which the main script fetches by this name the first time the view is shown.
  EXPECT_TRUE(keys.contains("/assets/rawEditor.js"));
  // Ties the fixed name to its user: renaming the editor's file without the main script, or the
  // reverse, fails here.
  EXPECT_NE(file(files.value().script).find("/assets/rawEditor.js"), std::string::npos);
}

// The parts are compared as plain text, so a change of quotes or attribute order in the built
// document fails too.
TEST(AssetTable, TheDocumentIsThePageShell) {
  std::string document = file("/index.html");
  for (const char* part : {"<html lang=\"en\">", "<meta charset=\"UTF-8\"",
                           "content=\"width=device-width, initial-scale=1.0\"", "<title>Velltax</title>",
                           "<div id=\"root\"></div>"})
    EXPECT_NE(document.find(part), std::string::npos) << part;
}

// No path is normalized, completed or changed in case: "/assets/../index.html" and "/index.html?x"
// find nothing, though "/index.html" is there.
TEST(AssetTable, OnlyExactPathsAreFound) {
  for (const char* path : {"", "/", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "/index.html?x",
                           "/assets/", "/assets/../index.html", "//index.html", "/favicon.ico"})
    EXPECT_EQ(find_asset(path), nullptr) << path;
}

// Only the last extension counts, so "/assets/x.js.map" is no script, and "/html" has none. An
// empty type marks a file that has no known one.
TEST(ContentType, FollowsTheExtension) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"/index.html", "text/html"},       {"/assets/index-X1.js", "text/javascript"},
      {"/assets/style-Y2.css", "text/css"}, {"/assets/x.json", ""},
      {"/assets/x.js.map", ""},           {"/html", ""},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type(path), type) << path;
}

}  // namespace
}  // namespace velltax::assets
