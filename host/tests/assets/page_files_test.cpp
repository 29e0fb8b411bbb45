/*
 * Checks the steps that turn a page build into the program's asset table. document_refs lists what
 * the HTML loads, page_files accepts that list only with one script and one stylesheet, and
 * table_files sets those two against the files built and orders them all. The last test covers the
 * compression the assets are stored in. The refusal tests look for a part of the message, so the
 * wording they quote is fixed by them.
 */
#include "assets/page_files.h"

#include <gtest/gtest.h>

#include "assets/asset_table.h"

namespace velltax::assets {
namespace {

using Paths = std::vector<std::string>;

// The three lists match the fields of DocumentRefs, and each is compared in full, so an extra
// reference fails as a missing one does.
struct RefsCase {
  const char* name;
  const char* html;
  Paths scripts, sheets, others;
};

// Local paths come back from the root: both "./assets/a.js" and "assets/b.css" gain the leading
// "/assets/". The rel value is read as separate words, so "preload stylesheet" counts as a
// stylesheet, while a script without type="module" lands in others.
TEST(DocumentRefs, FindsWhatTheDocumentLoads) {
  const RefsCase cases[] = {
      {"page build output",
       R"(<!doctype html><html lang="en"><head><meta charset="UTF-8" />
          <script type="module" crossorigin src="/assets/index-Ab1.js"></script>
          <link rel="stylesheet" crossorigin href="/assets/style-Cd2.css"></head>
          <body><div id="root"></div></body></html>)",
       {"/assets/index-Ab1.js"}, {"/assets/style-Cd2.css"}, {}},
      {"quotes, case and relative paths",
       R"(<SCRIPT TYPE=Module SRC='./assets/a.js'></SCRIPT><link href=assets/b.css rel="preload stylesheet">)",
       {"/assets/a.js"}, {"/assets/b.css"}, {}},
      {"comments and script bodies are not tags",
       R"(<!-- <script type="module" src="/old.js"></script> -->
          <script>if (a <link) {}</script><script type="module" src="/assets/x.js"></script>)",
       {"/assets/x.js"}, {}, {}},
      {"other sites are not the program's files",
       R"(<script type="module" src="https://cdn.example/x.js"></script><link rel="stylesheet" href="//cdn.example/y.css">
          <a href="https://www.irs.gov/">IRS</a><a href="#top">top</a>)",
       {}, {}, {}},
      {"every other local file is reported",
       R"(<link rel="icon" href="/favicon.svg"><script src="/classic.js"></script><img src="/logo.png">)",
       {}, {}, {"/favicon.svg", "/classic.js", "/logo.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRefs refs = document_refs(c.html);
    EXPECT_EQ(refs.module_scripts, c.scripts);
    EXPECT_EQ(refs.stylesheets, c.sheets);
    EXPECT_EQ(refs.others, c.others);
  }
}

// Each bad case departs from the good one in a single way. "/assets/../secret.js" begins with the
// right folder but steps out of it, so a test of the prefix alone would not do.
TEST(PageFiles, AcceptsOnlyOneScriptAndOneStylesheetUnderAssets) {
  DocumentRefs good{{"/assets/a.js"}, {"/assets/b.css"}, {}};
  auto ok = page_files(good);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value().script, "/assets/a.js");
  EXPECT_EQ(ok.value().stylesheet, "/assets/b.css");

  struct Case {
    DocumentRefs refs;
    const char* says;
  } bad[] = {
      {{{}, {"/assets/b.css"}, {}}, "exactly one module script, found 0"},
      {{{"/assets/a.js", "/assets/c.js"}, {"/assets/b.css"}, {}}, "exactly one module script, found 2"},
      {{{"/assets/a.js"}, {}, {}}, "exactly one stylesheet, found 0"},
      {{{"/a.js"}, {"/assets/b.css"}, {}}, "/a.js, which is not under /assets/"},
      {{{"/assets/../secret.js"}, {"/assets/b.css"}, {}}, "not under /assets/"},
      {{{"/assets/a.js"}, {"/assets/b.css"}, {"/favicon.svg"}}, "refers to /favicon.svg"},
  };
  for (const auto& c : bad) {
    auto result = page_files(c.refs);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error().find(c.says), std::string::npos) << result.error();
  }
}

// The result drops index.html, adds the leading slash, and puts the script and stylesheet first.
// The rest come sorted: chunk-C3.js precedes rawEditor.js although it was given last.
TEST(TableFiles, EveryFileOfTheBuildIsServedTheDocumentsOwnFirst) {
  PageFiles page{"/assets/index-A1.js", "/assets/style-B2.css"};
  auto ok = table_files(page, {"assets/rawEditor.js", "index.html", "assets/style-B2.css", "assets/index-A1.js", "assets/chunk-C3.js"});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value(), (Paths{"/assets/index-A1.js", "/assets/style-B2.css", "/assets/chunk-C3.js", "/assets/rawEditor.js"}));

  // Two ways to fail: a file the document needs was not built, or one was built that cannot be
  // served. "assets/index-A1.js.map" shows that a known extension in the middle of a name is not
  // enough.
  struct Case {
    Paths built;
    const char* says;
  } bad[] = {
      {{"index.html", "assets/style-B2.css"}, "refers to missing /assets/index-A1.js"},
      {{"index.html", "assets/index-A1.js"}, "refers to missing /assets/style-B2.css"},
      {{"assets/index-A1.js", "assets/style-B2.css", "assets/logo.png"}, "holds assets/logo.png, which the program cannot serve"},
      {{"assets/index-A1.js", "assets/style-B2.css", "assets/index-A1.js.map"}, "holds assets/index-A1.js.map"},
      {{"assets/index-A1.js", "assets/style-B2.css", "other/../x.js"}, "holds other/../x.js"},
      {{"assets/index-A1.js", "assets/style-B2.css", "about.html"}, "holds about.html"},
  };
  for (const auto& c : bad) {
    auto result = table_files(page, c.built);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error().find(c.says), std::string::npos) << result.error();
  }
}

TEST(Brotli, CompressedBytesComeBackWholeAndDamageIsDetected) {
  // An empty text, a short one and one of 200,007 bytes. The explicit length 7 keeps the NUL at
  // the front of the tail, where a plain literal would end, and takes in the literal's closing
  // NUL.
  for (std::string original : {std::string(), std::string("<p>Velltax</p>"), std::string(200000, 'x') + std::string("\0\xff end", 7)}) {
    auto packed = brotli_compress(original);
    ASSERT_TRUE(packed);
    // The assets below only point at packed's bytes, so packed must outlive them.
    auto bytes = reinterpret_cast<const unsigned char*>(packed->data());
    Asset asset{"/x", bytes, packed->size(), original.size()};
    EXPECT_EQ(decompressed(asset), original);

    // The stream is whole here; only the recorded size is one too large, and that alone must be
    // refused.
    Asset wrong_size{"/x", bytes, packed->size(), original.size() + 1};
    EXPECT_FALSE(decompressed(wrong_size));
    // Half of a one or two byte stream would be one byte or none, so such streams are not cut.
    if (packed->size() > 2) {
      Asset truncated{"/x", bytes, packed->size() / 2, original.size()};
      EXPECT_FALSE(decompressed(truncated));
    }
  }
}

}  // namespace
}  // namespace velltax::assets
