#pragma once
// Whether the web engine should composite with the GPU. Without a GPU render node the engine's
// GL runs on a software rasteriser, which costs more memory and start-up time than painting on
// the CPU; with one, compositing keeps scrolling smooth.
#include <filesystem>

namespace velltax::shell {

// True when `dri` holds a render node ("renderD…") that this process may open for reading and writing.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace velltax::shell
