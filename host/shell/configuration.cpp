#include "shell/configuration.h"

#include <pthread.h>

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

bool run_on_large_stack(void (*work)(void*), void* data) {
  struct Call {
    void (*work)(void*);
    void* data;
  } call{work, data};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool started = pthread_attr_setstacksize(&attr, 8u << 20) == 0;
  pthread_t thread;
  started = started && pthread_create(
                           &thread, &attr,
                           [](void* p) -> void* {
                             auto* c = static_cast<Call*>(p);
                             c->work(c->data);
                             return nullptr;
                           },
                           &call) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

std::string data_folder(std::string_view user_data_dir, std::string_view identifier) {
  std::string folder(user_data_dir);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + std::string(identifier);
}

}  // namespace velltax::shell
