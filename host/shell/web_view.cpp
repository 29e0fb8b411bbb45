#include "shell/web_view.h"

#include "assets/asset_table.h"
#include "shell/command_routing.h"
#include "shell/data_folder.h"
#include "shell/page_policy.h"
#include "shell/render_policy.h"
#include "shell/window_commands.h"

namespace velltax::shell {

namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page file at %s", path);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Every request of the page scheme: the exact path from the table, decompressed now, or not found.
void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path) path = "";
  const assets::Asset* asset = is_own_page(uri ? uri : "") ? assets::find_asset(path) : nullptr;
  auto bytes = asset ? assets::decompressed(*asset) : std::nullopt;
  if (!bytes) return finish_not_found(request, path);
  gsize size = bytes->size();
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(bytes->data(), size), size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, std::string(assets::content_type(path)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// One command message from the page.
gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  route_page_message(*static_cast<Shell*>(data), message, reply);
  return TRUE;
}

void open_in_browser(GtkWidget* window, const char* uri) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(window));
  // A browser that cannot be started leaves nothing to do: the page stays as it is.
  g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(launch), nullptr);
  g_object_unref(launch);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* shell = static_cast<Shell*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationRequest request{uri ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                            webkit_navigation_action_is_user_gesture(action) != FALSE};
  switch (decide_navigation(request)) {
    case Navigation::allow:
      webkit_policy_decision_use(decision);
      break;
    case Navigation::open_in_browser:
      webkit_policy_decision_ignore(decision);
      open_in_browser(shell->window, uri);
      break;
    case Navigation::deny:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

// The program never opens a second window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_close_request(WebKitWebView*, gpointer data) { request_close(*static_cast<Shell*>(data)); }

#ifdef VELLTAX_AUTOMATION
WebKitWebView* on_session_wants_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->web_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config.product_name.c_str());
  webkit_application_info_set_version(info, VELLTAX_VERSION_MAJOR, VELLTAX_VERSION_MINOR, VELLTAX_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_session_wants_web_view), shell);
}
#endif

}  // namespace

base::Result<void> build_application(Shell& shell) {
  std::string data_dir = data_folder(g_get_user_data_dir(), shell.config.identifier);
  std::string cache_dir = data_folder(g_get_user_cache_dir(), shell.config.identifier);
  // Local storage holds the checklist's answers, names among them: the user's alone, also for a
  // folder an earlier version left readable by others.
  for (const std::string& folder : {data_dir, cache_dir}) {
    if (auto made = make_private(folder); !made)
      return base::Failure{"the web view's data folder " + folder + " could not be made private: " + made.error()};
  }
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  if (!data_manager) return base::Failure{"the web view's data folder " + data_dir + " could not be set up"};
  shell.web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  if (!shell.web_context) return base::Failure{"the web context could not be created"};

  // A scheme of its own gives the page the origin velltax://app: the module script (same origin)
  // and local storage work with no further registration in WebKitGTK 4.1.
  webkit_web_context_register_uri_scheme(shell.web_context, std::string(page_scheme).c_str(), serve_page_file,
                                         nullptr, nullptr);

#ifdef VELLTAX_AUTOMATION
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
#endif

  shell.content_manager = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(shell.content_manager, "velltax",
                                                                              nullptr))
    return base::Failure{"the command channel could not be registered"};
  g_signal_connect(shell.content_manager, "script-message-with-reply-received::velltax",
                   G_CALLBACK(on_command_message), &shell);
  return {};
}

base::Result<void> create_window(Shell& shell) {
  const WindowSettings& w = shell.config.window;
  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!shell.window) return base::Failure{"the window could not be created"};
  gtk_window_set_role(GTK_WINDOW(shell.window), w.label.c_str());
  gtk_window_set_title(GTK_WINDOW(shell.window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(shell.window), w.width, w.height);
  GdkGeometry geometry{};
  geometry.min_width = w.min_width;
  geometry.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(shell.window), w.resizable);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GdkPixbuf* icon = gdk_pixbuf_new_from_data(shell.config.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32,
                                             32 * 4, nullptr, nullptr);
  if (!icon) return base::Failure{"the window icon could not be loaded"};
  gtk_window_set_default_icon(icon);
  gtk_window_set_icon(GTK_WINDOW(shell.window), icon);
  g_object_unref(icon);

  // The page uses none of the engine's media, WebGL, audio or back-forward cache: off, so
  // that nothing of them is set up. GPU compositing only where a GPU can be opened.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,  //
      "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media", FALSE, "enable-mediasource", FALSE,
      "enable-encrypted-media", FALSE, "enable-media-stream", FALSE, "enable-webrtc", FALSE,
      "enable-page-cache", FALSE, "enable-dns-prefetching", FALSE,  //
      "hardware-acceleration-policy",
      has_gpu_render_node() ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", shell.content_manager, "settings", settings,
                                            "is-controlled-by-automation", shell.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  if (!view) return base::Failure{"the web view could not be created"};
  shell.web_view = WEBKIT_WEB_VIEW(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
  g_signal_connect(view, "close", G_CALLBACK(on_close_request), &shell);

  guard_window_close(shell);

  gtk_container_add(GTK_CONTAINER(shell.window), view);
  std::string page = std::string(page_origin) + "/" + w.page;
  webkit_web_view_load_uri(shell.web_view, page.c_str());
  gtk_widget_show_all(shell.window);
  gtk_widget_grab_focus(view);
  return {};
}

void end_background_commands(Shell& shell) {
  if (shell.commands_context.runs) shell.commands_context.runs->stop();
  // A stopped run's thread ends within a few tenths of a second; the process must not end under it.
  for (int waited = 0; waited < 3000 && shell.background_commands.load() > 0; waited += 20) g_usleep(20000);
}

}  // namespace velltax::shell
