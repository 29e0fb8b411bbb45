/*
 * Works out which built files the page needs and the order they take in the table. document_refs
 * scans the HTML and sorts its local references into module scripts, stylesheets and others;
 * page_files accepts them only as one script and one stylesheet; table_files then checks the built
 * files against that pair and puts the pair first. brotli_compress stands apart and packs the
 * bytes of one file. The scanner knows comments, quoted values and script bodies, but decodes no
 * character references.
 */
#include "assets/page_files.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace velltax::assets {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of one start tag from just after its name up to '>'.
std::map<std::string, std::string> read_attributes(std::string_view html, std::size_t& i) {
  std::map<std::string, std::string> attrs;
  while (i < html.size() && html[i] != '>') {
    // A slash between attributes only separates, so the end of `<link href="a.css" />` adds no
    // attribute.
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string name = lower(html.substr(start, i - start));
    while (i < html.size() && is_space(html[i])) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      // Inside quotes, spaces and '>' belong to the value; without them either one ends it.
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        std::size_t end = html.find(quote, i);
        // An unclosed quote takes the rest of the document as the value, and the min below keeps
        // `i` from passing the end.
        if (end == std::string_view::npos) end = html.size();
        value = html.substr(i, end - i);
        i = std::min(end + 1, html.size());
      } else {
        start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        value = html.substr(start, i - start);
      }
    }
    // emplace keeps the first of two attributes with the same name, as HTML does; an attribute
    // without '=' is stored with an empty value.
    attrs.emplace(std::move(name), std::move(value));
  }
  return attrs;
}

// A reference the program itself has to serve (not another site), as an absolute URL path.
std::optional<std::string> local_path(std::string_view ref) {
  if (ref.empty() || ref.starts_with("//") || ref.starts_with("#")) return std::nullopt;
  std::size_t colon = ref.find(':');
  std::size_t slash = ref.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) return std::nullopt;
  if (ref.starts_with("./")) ref.remove_prefix(2);
  // Relative references are taken from the root: "./assets/app.js" and "assets/app.js" both become
  // "/assets/app.js". A query or ".." stays in the path.
  std::string path = ref.starts_with("/") ? std::string(ref) : "/" + std::string(ref);
  return path;
}

// Compares whole space-separated words, so "preload stylesheet" holds "stylesheet" but
// "stylesheets" does not. Only the list is lowercased; `token` must already be in lower case.
bool has_token(std::string_view list, std::string_view token) {
  std::string l = lower(list);
  std::size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && is_space(l[i])) ++i;
    std::size_t start = i;
    while (i < l.size() && !is_space(l[i])) ++i;
    if (l.substr(start, i - start) == token) return true;
  }
  return false;
}

}  // namespace

DocumentRefs document_refs(std::string_view html) {
  DocumentRefs refs;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i).starts_with("<!--")) {
      std::size_t end = html.find("-->", i + 4);
      // Markup inside a comment is never read; an unclosed comment ends the scan.
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    ++i;
    std::size_t start = i;
    while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i]))) ++i;
    std::string tag = lower(html.substr(start, i - start));
    // End tags and "<!doctype" have no letter or digit right after '<', so they give an empty name
    // and the scan goes on from there.
    if (tag.empty()) continue;
    auto attrs = read_attributes(html, i);
    auto src = attrs.find("src");
    auto href = attrs.find("href");
    if (tag == "script") {
      if (src != attrs.end()) {
        if (auto path = local_path(src->second)) {
          auto type = attrs.find("type");
          // A local script without type="module" goes to `others`, which makes page_files refuse
          // the document.
          bool module = type != attrs.end() && lower(type->second) == "module";
          (module ? refs.module_scripts : refs.others).push_back(*path);
        }
      }
      // Skip the script body so that a '<' inside it is not taken for a tag.
      std::size_t end = lower(html.substr(i)).find("</script");
      // Stops at the '<' of "</script", which the next round passes over as an end tag; with no
      // end tag the scan is over.
      i = end == std::string::npos ? html.size() : i + end;
      continue;
    }
    if (tag == "link" && href != attrs.end()) {
      if (auto path = local_path(href->second)) {
        auto rel = attrs.find("rel");
        bool sheet = rel != attrs.end() && has_token(rel->second, "stylesheet");
        (sheet ? refs.stylesheets : refs.others).push_back(*path);
      }
      continue;
    }
    // For other tags, such as img or a, both attributes count, src before href.
    for (auto* attr : {&src, &href}) {
      if (*attr == attrs.end()) continue;
      if (auto path = local_path((*attr)->second)) refs.others.push_back(*path);
    }
  }
  return refs;
}

base::Result<PageFiles> page_files(const DocumentRefs& refs) {
  // Checked first, so a stray reference is named even when the script or stylesheet count is wrong
  // too.
  if (!refs.others.empty())
    return base::Failure{"the page document refers to " + refs.others.front() +
                         ", which is neither its module script nor its stylesheet"};
  if (refs.module_scripts.size() != 1)
    return base::Failure{"the page document must load exactly one module script, found " +
                         std::to_string(refs.module_scripts.size())};
  if (refs.stylesheets.size() != 1)
    return base::Failure{"the page document must load exactly one stylesheet, found " +
                         std::to_string(refs.stylesheets.size())};
  for (const auto* path : {&refs.module_scripts.front(), &refs.stylesheets.front()}) {
    // The prefix alone would let "/assets/../x" through, hence the search for "..".
    if (!path->starts_with("/assets/") || path->find("..") != std::string::npos)
      return base::Failure{"the page document loads " + *path + ", which is not under /assets/"};
  }
  return PageFiles{refs.module_scripts.front(), refs.stylesheets.front()};
}

base::Result<std::vector<std::string>> table_files(const PageFiles& page, std::vector<std::string> built) {
  std::vector<std::string> others;
  bool has_script = false, has_stylesheet = false;
  // Sorting makes the table's order independent of the order in which the build folder was listed.
  std::sort(built.begin(), built.end());
  for (const std::string& file : built) {
    std::string path = "/" + file;
    // The document is left out here because the result holds only the files besides it.
    if (path == "/index.html") continue;
    // The host serves scripts and stylesheets only; anything else would reach the page without its type.
    if (file.empty() || file.find("..") != std::string::npos || file.find('\\') != std::string::npos ||
        !(path.ends_with(".js") || path.ends_with(".css")))
      return base::Failure{"the page build holds " + file + ", which the program cannot serve"};
    if (path == page.script) {
      has_script = true;
    } else if (path == page.stylesheet) {
      has_stylesheet = true;
    } else {
      others.push_back(std::move(path));
    }
  }
  // Both files the document names must have turned up in `built`; a missing script is reported
  // before a missing stylesheet.
  for (auto [found, path] : {std::pair{has_script, &page.script}, std::pair{has_stylesheet, &page.stylesheet}})
    if (!found) return base::Failure{"the page document refers to missing " + *path};
  std::vector<std::string> paths{page.script, page.stylesheet};
  paths.insert(paths.end(), others.begin(), others.end());
  return paths;
}

std::optional<std::string> brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // The size bound is 0 when it would overflow size_t; a small buffer then lets the encoder itself
  // report the failure.
  if (out.empty()) out.resize(16);
  // Goes in as the room in `out` and comes back as the bytes written, to which the buffer is then
  // cut.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace velltax::assets
