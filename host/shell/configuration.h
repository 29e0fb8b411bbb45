#pragma once
// The one fixed configuration, built once at start and then only read.
#include <span>
#include <string>

#include "base/result.h"

namespace velltax::shell {

struct WindowSettings {
  std::string label = "main";
  std::string title = "Velltax";
  std::string page = "index.html";
  int width = 1280, height = 860;
  int min_width = 960, min_height = 680;
  bool resizable = true;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;  // also names the web view's data folder
  WindowSettings window;
  std::span<const unsigned char> window_icon;  // 32 x 32 RGBA
};

// Checks the compiled-in parts (page table, icon) and fills the record.
base::Result<AppConfig> build_configuration();

}  // namespace velltax::shell
