#include "shell/configuration.h"

#include "assets/asset_table.h"

namespace velltax::shell {

// Generated at configure time from host/icons/window-icon-32x32.rgba.
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;

ConfigOrError build_configuration() {
  ConfigOrError out;
  AppConfig& c = out.config;
  c.product_name = VELLTAX_PRODUCT_NAME;
  c.identifier = VELLTAX_APP_ID;
  c.window_icon = {window_icon_rgba, window_icon_rgba_size};
  if (c.window_icon.size() != 32 * 32 * 4) {
    out.error = "the window icon holds " + std::to_string(c.window_icon.size()) + " bytes instead of 4096";
  } else if (!assets::find_asset("/" + c.window.page)) {
    out.error = "the embedded page has no /" + c.window.page;
  }
  return out;
}

}  // namespace velltax::shell
