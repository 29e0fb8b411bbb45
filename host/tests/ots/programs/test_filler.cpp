// A stand-in PDF filler for the host's tests. It writes its working folder and its arguments, one a
// line, to "filler-args.txt" in its working folder, then obeys its meta data file (the first
// argument that is not an option), one instruction a line:
//   out TEXT / err TEXT   a line on standard output / standard error
//   nopdf                 write no PDF
//   exit N                end with exit code N (after the PDF, unless nopdf)
//   sleep MS              sleep first
//   partial               write "%PDF-half" to the PDF path at once, as a filler cut short leaves it
//   linger MS             leave a background child holding both streams open for MS
// Otherwise it writes "%PDF-stand-in" to the path after "-o" and ends with 0.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  char cwd[4096];
  std::ofstream record("filler-args.txt");
  record << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
  for (const auto& a : args) record << a << "\n";
  record.close();

  std::string meta, pdf;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) pdf = args[++i];
    else if (meta.empty() && args[i][0] != '-') meta = args[i];
  }
  bool write_pdf = true;
  int code = 0;
  std::ifstream in(meta);
  for (std::string line; std::getline(in, line);) {
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "out") std::cout << rest << std::endl;
    if (word == "err") std::cerr << rest << std::endl;
    if (word == "nopdf") write_pdf = false;
    if (word == "partial" && !pdf.empty()) std::ofstream(pdf) << "%PDF-half";
    if (word == "exit") code = std::stoi(rest);
    if (word == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
    if (word == "linger" && fork() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
      _exit(0);
    }
  }
  if (write_pdf && !pdf.empty()) std::ofstream(pdf) << "%PDF-stand-in\n";
  return code;
}
