/*
 * Fills the application's configuration from build-time names and the embedded icon, and fails
 * with a sentence if the icon has the wrong size or the window's page is not among the embedded
 * assets.
 */
#include "shell/configuration.h"

#include "assets/asset_table.h"

namespace velltax::shell {

// Generated at configure time from host/icons/window-icon-32x32.rgba.
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;

base::Result<AppConfig> build_configuration() {
  AppConfig c;
  c.product_name = VELLTAX_PRODUCT_NAME;
  c.identifier = VELLTAX_APP_ID;
  c.window_icon = {window_icon_rgba, window_icon_rgba_size};
  // 32 by 32 pixels at four bytes each make 4096.
  if (c.window_icon.size() != 32 * 32 * 4) {
    return base::Failure{"the window icon holds " + std::to_string(c.window_icon.size()) + " bytes instead of 4096"};
  }
  if (!assets::find_asset("/" + c.window.page)) return base::Failure{"the embedded page has no /" + c.window.page};
  return c;
}

}  // namespace velltax::shell
