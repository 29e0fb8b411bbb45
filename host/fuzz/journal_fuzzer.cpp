// A save's journal, as any bytes, through its reading and through the read that finds it beside
// the file. The reading takes only a whole journal, given back byte for byte by its writing; the
// file afterwards holds either what it held or exactly the journal's text, and the journal is
// gone from its name either way (finished, or kept aside).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/save_journal.h"
#include "base/text_file.h"

namespace {

namespace fs = std::filesystem;
fs::path folder;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "does not hold: %s\n", what);
  std::abort();
}

void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The journal's bytes planted beside a file written in place (a second link keeps it so), then
// the file read as Velltax reads it.
void plant_and_read(std::string_view journal_bytes, std::string_view before,
                    const std::optional<velltax::base::SaveJournal>& journal) {
  fs::path file = folder / "return.txt", journal_path = folder / ".return.txt.velltax-journal";
  put(journal_path, journal_bytes);
  ::chmod(journal_path.c_str(), 0600);
  put(file, before);
  fs::path kept;
  auto told = velltax::base::finish_cut_save(file, &kept);
  std::string after = bytes_of(file);
  if (told == velltax::base::CutSave::completed) {
    check(journal && after == journal->text, "a finished save leaves exactly the journal's text");
  } else {
    check(after == before, "a journal not applied leaves the file as it was");
  }
  check(!fs::exists(journal_path), "the journal is gone from its name");
  if (!kept.empty()) fs::remove(kept);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where there is room: every finished save is flushed.
  char in_memory[] = "/dev/shm/velltax-fuzz-journal-XXXXXX";
  char on_disk[] = "/tmp/velltax-fuzz-journal-XXXXXX";
  if (::mkdtemp(in_memory)) folder = in_memory;
  else if (::mkdtemp(on_disk)) folder = on_disk;
  else std::abort();
  // Memory held by a folder in /dev/shm outlives the process.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
  put(folder / "return.txt", "");
  fs::create_hard_link(folder / "return.txt", folder / "second.txt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto journal = velltax::base::read_journal(bytes);
  if (journal) check(velltax::base::journal_bytes(*journal) == bytes, "a journal read is given back byte for byte");
  plant_and_read(bytes, "L1 ", journal);
  // The same journal made for this very file: its stamp and text as the input has them.
  if (journal) {
    struct stat st;
    if (::stat((folder / "return.txt").c_str(), &st) != 0) std::abort();
    velltax::base::SaveJournal own = *journal;
    own.name = "return.txt";
    own.device = st.st_dev;
    own.inode = st.st_ino;
    std::string own_bytes = velltax::base::journal_bytes(own);
    plant_and_read(own_bytes, journal->text.substr(0, journal->text.size() / 2), velltax::base::read_journal(own_bytes));
  }
  return 0;
}
