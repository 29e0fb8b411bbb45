#include "shell/run.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "ots/scratch_folder.h"
#include "shell/large_stack.h"

#include "shell/web_view.h"

namespace velltax::shell {

namespace {

constexpr int startup_failure = 101;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return startup_failure;
}

// Files that earlier starts left in the scratch folder; looked at once the window is up.
std::time_t started_at = 0;

gboolean remove_stale_scratch_files(gpointer) {
  ots::remove_stale_scratch_files(started_at);
  return G_SOURCE_REMOVE;
}

int start(bool automation) {
  started_at = std::time(nullptr);
  static Shell shell;  // lives as long as the event loop, which is the rest of the process
  shell.automation = automation;

  using Built = std::optional<base::Result<AppConfig>>;
  Built built;
  if (!run_on_large_stack([](void* out) { static_cast<Built*>(out)->emplace(build_configuration()); }, &built))
    return fail("unable to create thread with 8MiB stack");
  if (!*built) return fail("failed to build the Velltax configuration: " + built->error());
  shell.config = std::move(built->value());
  shell.commands_context = ots::app_context_for_running_program();

  if (!automation) {
    // The shipped program offers no inspector, not even one asked for through the environment.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  g_set_prgname(shell.config.identifier.c_str());
  g_set_application_name(shell.config.product_name.c_str());
  // No arguments: the program reads no command-line option.
  if (!gtk_init_check(nullptr, nullptr))
    return fail("Velltax cannot start: no graphical display is available (GTK could not be initialised).");

  if (auto built_app = build_application(shell); !built_app)
    return fail("error while running Velltax: " + built_app.error());
  if (auto window = create_window(shell); !window) return fail("Failed to setup app: " + window.error());

  g_idle_add(remove_stale_scratch_files, nullptr);
  gtk_main();
  end_background_commands(shell);
  return 0;
}

}  // namespace

int run() { return start(false); }

#ifdef VELLTAX_AUTOMATION
int run_for_automation(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;
  return start(automation);
}
#endif

}  // namespace velltax::shell
