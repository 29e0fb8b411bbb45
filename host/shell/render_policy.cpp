#include "shell/render_policy.h"

#include <unistd.h>

namespace velltax::shell {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& node = it->path();
    if (node.filename().string().starts_with("renderD") && ::access(node.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace velltax::shell
