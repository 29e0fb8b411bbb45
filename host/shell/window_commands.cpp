/*
 * Carries out the page's commands on the window and the desktop, and decides whether the window
 * may close. find_window_command looks a name up in kWindowCommands; the handler it gives gets the
 * Shell, the arguments and a PageReply, which it answers at once or, for a file chooser, when the
 * dialog ends. The handlers share the Shell's fields and one chooser pointer without a lock, so
 * they belong on the window's thread. While changes are unsaved, a close request becomes a
 * question to the page; close_window closes without asking.
 */
#include "shell/window_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <memory>

#include "base/home_path.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "pdf/pdf_pages.h"
#include "shell/channel.h"
#include "shell/chooser_seam.h"
#include "shell/file_watch.h"
#include "shell/window_command_names.h"
#include "shell/window_title.h"
#include "shell/page_watch.h"

namespace velltax::shell {

namespace {

using commands::failed;
using commands::Reply;
using base::ErrorKind;

Reply empty_record() { return std::string("{}"); }

// A null path becomes a JSON null, so a cancelled chooser answers {"path": null} and not a
// failure.
Reply path_record(const char* path) {
  nlohmann::ordered_json record;
  record["path"] = path ? nlohmann::ordered_json(path) : nlohmann::ordered_json(nullptr);
  return commands::succeeded(record);
}

// The error_code form does not throw; when the current folder cannot be told, as after its
// removal, the root stands in.
std::filesystem::path current_folder() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path("/") : cwd;
}

// One chooser at a time: the page waits for its answer before it asks again.
struct OpenChooser {
  GtkFileChooserNative* dialog;
  PageReply reply;
};
OpenChooser* open_chooser = nullptr;

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer) {
  std::unique_ptr<OpenChooser> chooser(open_chooser);
  // Cleared before the reply goes, so that a page asking again is not told busy; the unique_ptr
  // now owns the record.
  open_chooser = nullptr;
  // Any response but accept gives a null path. The string is allocated for the caller, and g_free
  // takes null too.
  char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  chooser->reply.send(path_record(path));
  g_free(path);
  g_object_unref(dialog);
}

// Checks the arguments, then shows the dialog and returns unanswered: the reply moves into
// open_chooser, and on_chooser_response sends it. Each early return sends its answer first, as
// nothing else would.
void choose_path(Shell& shell, nlohmann::json& args, PageReply reply) {
  commands::ArgumentReader in("choose_path", args);
  std::string purpose_text = in.take("purpose");
  std::string start_path = in.take("startPath");
  if (in.failure()) return reply.send(*in.failure());
  // An optional title saying what is chosen ("Last year's return folder"); the purpose's own otherwise.
  std::string asked_title;
  // Read past the ArgumentReader because it is optional: a missing title, or one that is not a
  // string, is ignored.
  if (auto at = args.find("title"); at != args.end() && at->is_string()) asked_title = at->get<std::string>();
  auto purpose = chooser_purpose(purpose_text);
  if (!purpose) return reply.send(failed(ErrorKind::invalid, unknown_purpose_text(purpose_text)));

#ifdef VELLTAX_AUTOMATION
  // The end-to-end tests answer in place of a person: no dialog is shown.
  if (const char* seam = std::getenv("VELLTAX_TEST_CHOOSER"); seam && *seam) {
    auto answer = answer_from_seam(seam, purpose_text, start_path);
    if (!answer) return reply.send(answer.failure());
    return reply.send(path_record(answer.value() ? answer.value()->c_str() : nullptr));
  }
#endif

  // A second dialog would overwrite open_chooser and lose the first one's reply.
  if (open_chooser) return reply.send(failed(ErrorKind::busy, "A file chooser is already open."));
  const char* home = std::getenv("HOME");
  ChooserStart start =
      chooser_start(*purpose, base::expand_home(start_path), current_folder(), home && *home ? home : "/");
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = "Open File";
  const char* accept = "_Open";
  if (*purpose == ChooserPurpose::save) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    title = "Save File";
    accept = "_Save";
  } else if (*purpose == ChooserPurpose::folder) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    title = "Choose Folder";
    accept = "_Choose";
  }
  // title only points into asked_title, which must live until the dialog is made.
  if (!asked_title.empty()) title = asked_title.c_str();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, GTK_WINDOW(shell.window), action, accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, *purpose == ChooserPurpose::save);
  gtk_file_chooser_set_current_folder(chooser, start.folder.c_str());
  if (!start.name.empty()) gtk_file_chooser_set_current_name(chooser, start.name.c_str());
  // Set before the dialog shows: the response handler is given no data and finds the reply only
  // through this pointer.
  open_chooser = new OpenChooser{dialog, std::move(reply)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void set_title(Shell& shell) {
  if (!shell.window) return;
  std::string title = window_title(shell.config.window.title, shell.file_name, shell.unsaved_changes);
  gtk_window_set_title(GTK_WINDOW(shell.window), title.c_str());
}

// A call without fileName empties the stored name. The arguments are checked before anything is
// stored, so a failed call leaves the flag, the name and the title as they were.
Reply set_unsaved_changes(Shell& shell, nlohmann::json& args) {
  commands::ArgumentReader in("set_unsaved_changes", args);
  bool unsaved = in.take_flag("unsaved");
  // The open file's name is optional: a page that sends only the flag keeps the plain title.
  std::string file_name = args.is_object() && args.contains("fileName") ? in.take("fileName") : std::string();
  if (in.failure()) return *in.failure();
  shell.unsaved_changes = unsaved;
  shell.file_name = std::move(file_name);
  set_title(shell);
  return empty_record();
}

// Serves both as an idle callback and as a plain call. The pointer is cleared before the destroy,
// so a second call finds no window; G_SOURCE_REMOVE makes the idle run once.
gboolean destroy_window(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (GtkWidget* window = shell->window) {
    shell->window = nullptr;
    gtk_widget_destroy(window);
  }
  return G_SOURCE_REMOVE;
}

Reply open_in_viewer(Shell& shell, nlohmann::json& args) {
  commands::ArgumentReader in("open_in_viewer", args);
  std::string path = in.take("path");
  if (in.failure()) return *in.failure();

  std::filesystem::path file = base::expand_home(path);
  // Checked before the launch, since the desktop starts whatever program is the default for the
  // file's type.
  if (!pdf::is_pdf_file(file)) return failed(ErrorKind::invalid, "Only PDF files can be opened in a viewer.");
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  GError* error = nullptr;
  // A file URI needs an absolute path. If absolute() failed, a relative path fails here, and error
  // holds the reason for the reply.
  char* uri = g_filename_to_uri(ec ? file.c_str() : absolute.c_str(), nullptr, &error);
  gboolean launched = FALSE;
  if (uri) {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(shell.window));
    launched = g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(launch), &error);
    g_object_unref(launch);
    g_free(uri);
  }
  if (!launched) {
    std::string reason = error && error->message ? error->message : "no application could be started";
    if (error) g_error_free(error);
    return failed(ErrorKind::failed, "Could not open " + path + " in a viewer: " + reason);
  }
  return empty_record();
}

// Gets the outcome of the script request_close runs. Without an error the page has had the event
// and the window stays; a JavaScript error leaves it open too, since a page is there to run
// scripts.
void on_close_asked(GObject* view, GAsyncResult* result, gpointer data) {
  close_question_taken(*static_cast<Shell*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (!error) return;
  // A page that cannot even be asked (no page loaded, its process gone) cannot keep anything: close.
  bool script_failed = error->domain == WEBKIT_JAVASCRIPT_ERROR;
  g_error_free(error);
  if (!script_failed) destroy_window(data);
}

// FALSE lets GTK go on to destroy the window; TRUE stops that, and the page is asked instead.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->unsaved_changes) return FALSE;
  request_close(*shell);
  return TRUE;
}

// The page that held the unsaved changes is gone with its process; the text it last reported is
// kept and offered back by the page loaded in its place.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // Cleared before set_title, so that the mark leaves the title; a close now goes ahead without
  // asking a page.
  shell->unsaved_changes = false;
  set_title(*shell);
  reload_after_crash(*shell);
}

// Closes whatever unsaved_changes says.
void close_window(Shell& shell, nlohmann::json&, PageReply reply) {
  reply.send(empty_record());
  // The reply leaves first; the window goes on the next turn of the loop.
  g_idle_add(destroy_window, &shell);
}

// A command that answers at once.
template <Reply (*command)(Shell&, nlohmann::json&)>
void answer_now(Shell& shell, nlohmann::json& args, PageReply reply) {
  reply.send(command(shell, args));
}

constexpr WindowCommand kWindowCommands[] = {
    {"choose_path", choose_path},
    {"set_unsaved_changes", answer_now<set_unsaved_changes>},
    {"close_window", close_window},
    {"open_in_viewer", answer_now<open_in_viewer>},
    {"keep_working_text", answer_now<keep_working_text>},
    {"take_kept_text", answer_now<take_kept_text>},
    {"watch_file", answer_now<watch_file>},
};

// Runs while compiling. Swapping two entries in one list alone, say "close_window" and
// "open_in_viewer", makes the names differ at index 2 and stops the build.
constexpr bool handles_the_named_commands() {
  // Compared first, so that the loop's index stays inside both arrays.
  if (std::size(kWindowCommands) != std::size(kWindowCommandNames)) return false;
  for (size_t i = 0; i < std::size(kWindowCommands); ++i) {
    if (kWindowCommands[i].name != kWindowCommandNames[i]) return false;
  }
  return true;
}
static_assert(handles_the_named_commands(), "the window's table must handle kWindowCommandNames, in its order");

}  // namespace

const WindowCommand* find_window_command(std::string_view name) {
  for (const WindowCommand& command : kWindowCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void request_close(Shell& shell) {
  if (!shell.unsaved_changes) {
    destroy_window(&shell);
    return;
  }
  static constexpr const char* ask = "window.dispatchEvent(new Event(\"velltax-close-requested\"));";
  // The call only starts the script, and -1 says the text ends at its NUL. on_close_asked gets the
  // result on a later turn of the loop, after watch_close_question has run.
  webkit_web_view_evaluate_javascript(shell.web_view, ask, -1, nullptr, nullptr, nullptr, on_close_asked, &shell);
  watch_close_question(shell);
}

// Needs the window and the web view already made; both handlers keep the Shell's address, so it
// must outlive them.
void guard_window_close(Shell& shell) {
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete_event), &shell);
  g_signal_connect(shell.web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
}

}  // namespace velltax::shell
