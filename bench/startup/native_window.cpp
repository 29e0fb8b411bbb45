// The native baseline: a GTK 3 window of Velltax's size holding what its sidebar holds
// (labels, text entries, a drop-down and buttons), no web view. Prints its first frame as the
// other start-up programs do ("first-frame <CLOCK_MONOTONIC ns>") and ends when its standard
// input closes.
#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace {

long long now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void on_after_paint(GdkFrameClock* clock, gpointer) {
  std::printf("first-frame %lld\n", now_ns());
  std::fflush(stdout);
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), nullptr);
}

gboolean on_input_closed(GIOChannel*, GIOCondition, gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void add_entry(GtkBox* box, const char* caption, const char* text) {
  gtk_box_pack_start(box, gtk_label_new(caption), FALSE, FALSE, 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  gtk_box_pack_start(box, entry, FALSE, FALSE, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 101;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Native baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* panes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* sidebar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkBox* box = GTK_BOX(sidebar);
  gtk_box_pack_start(box, gtk_label_new("Velltax"), FALSE, FALSE, 0);
  add_entry(box, "OpenTaxSolver folder", "__bundled__");
  gtk_box_pack_start(box, gtk_label_new("Form"), FALSE, FALSE, 0);
  GtkWidget* forms = gtk_combo_box_text_new();
  for (const char* form : {"US 1040", "Schedule C", "California 540"})
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(forms), form);
  gtk_combo_box_set_active(GTK_COMBO_BOX(forms), 0);
  gtk_box_pack_start(box, forms, FALSE, FALSE, 0);
  gtk_box_pack_start(box, gtk_button_new_with_label("Blank template"), FALSE, FALSE, 0);
  add_entry(box, "Load path", "");
  gtk_box_pack_start(box, gtk_button_new_with_label("Load file"), FALSE, FALSE, 0);
  add_entry(box, "Save path", "");
  gtk_box_pack_start(box, gtk_button_new_with_label("Save file"), FALSE, FALSE, 0);
  add_entry(box, "Input file name", "US_1040_2025.txt");
  gtk_box_pack_start(box, gtk_button_new_with_label("Compute tax"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panes), sidebar, FALSE, FALSE, 12);
  gtk_box_pack_start(GTK_BOX(panes), gtk_label_new("Loaded US 1040 template."), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), panes);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(on_after_paint), nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input_closed, nullptr);
  gtk_main();
  return 0;
}
