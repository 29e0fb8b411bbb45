/*
 * Starts a child process with fork and execv, waits for it to end, then loads its captured streams
 * into a RunResult. The overload for a single argument wraps it in a vector and calls the main
 * one. TempWorkFolder supplies the folder to pass in: a test writes inputs through it, runs the
 * program in work(), and reads the outputs with slurp before the object goes out of scope and its
 * destructor deletes them, captures included.
 */
#pragma once
// Runs a program the way the editor runs a solver: its arguments, a working folder, and
// standard output and error captured (into files beside the working folder).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velltax::standin::testing {

struct RunResult {
  int status = -1;  // exit code, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// A file that cannot be opened gives "", the same as an empty one.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& work_folder) {
  // Beside work_folder, not in it, so the program finds only its own files there. A second run
  // with the same folder overwrites both captures.
  const std::filesystem::path out_path = work_folder.parent_path() / "captured-stdout";
  const std::filesystem::path err_path = work_folder.parent_path() / "captured-stderr";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null_in = open("/dev/null", O_RDONLY);
    // The captures are opened before chdir, so a relative path still means the caller's folder. A
    // child that fails here or in execv must leave by _exit, or it would carry on running the test
    // program; the caller then sees status 127.
    if (out < 0 || err < 0 || null_in < 0 || chdir(work_folder.c_str()) != 0) _exit(127);
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int wait_status = 0;
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  }
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

inline RunResult run_program(const std::filesystem::path& program, const std::string& argument,
                             const std::filesystem::path& work_folder) {
  return run_program(program, std::vector<std::string>{argument}, work_folder);
}

// A fresh folder "work" inside a fresh temporary folder, removed with the object.
class TempWorkFolder {
 public:
  TempWorkFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "velltax-standin-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directory(work());
  }
  ~TempWorkFolder() {
    // With an error_code, remove_all reports a failure there and does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempWorkFolder(const TempWorkFolder&) = delete;
  TempWorkFolder& operator=(const TempWorkFolder&) = delete;
  std::filesystem::path work() const { return root_ / "work"; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(work() / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace velltax::standin::testing
