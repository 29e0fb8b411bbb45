// A stand-in solver for the host's tests. It reads its input file (argv[1], relative to its working
// folder) and obeys one instruction per line:
//   out TEXT / err TEXT        a line on standard output / standard error
//   outhex HEX / errhex HEX    raw bytes on standard output / standard error
//   output TEXT / outputhex HEX   write the output file (stem + "_out.txt")
//   echo-input                 write the output file with the whole input text
//   flood MIB                  MIB mebibytes on each stream, alternating, in small pieces
//   stdin                      read standard input to its end, then say how many bytes came
//   args                       print the argument vector and the working folder
//   pause MS                   sleep, so that two runs overlap
//   background S               leave a program behind that holds both console streams for S
//                              seconds; its process id goes to standard output first
//   session S                  leave a program behind in a session of its own (out of the process
//                              group), holding neither console stream, for S seconds
//   signal N                   end by signal N
//   parent N / grandparent N   send signal N to its parent (the keeper) / its parent's parent
//   exit N                     end with exit code N
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string output_name(const std::string& n) {
  size_t dot = n.rfind('.');
  return (dot == std::string::npos || dot == 0 ? n : n.substr(0, dot)) + "_out.txt";
}

void put(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) _exit(90);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 99;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 98;
  std::stringstream whole;
  whole << in.rdbuf();
  std::string input = whole.str();
  std::istringstream lines(input);
  std::string line;
  while (std::getline(lines, line)) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "out") put(1, rest + "\n");
    else if (verb == "err") put(2, rest + "\n");
    else if (verb == "outhex") put(1, unhex(rest));
    else if (verb == "errhex") put(2, unhex(rest));
    else if (verb == "output" || verb == "outputhex" || verb == "echo-input") {
      std::ofstream out(output_name(argv[1]), std::ios::binary);
      out << (verb == "output" ? rest : verb == "outputhex" ? unhex(rest) : input);
    } else if (verb == "flood") {
      std::string piece(4096, 'x');
      long pieces = std::stol(rest) * 256;
      for (long i = 0; i < pieces; ++i) {
        put(1, piece);
        put(2, piece);
      }
    } else if (verb == "stdin") {
      std::string got((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      put(1, "stdin bytes: " + std::to_string(got.size()) + "\n");
    } else if (verb == "args") {
      char cwd[4096];
      put(1, std::string(argv[0]) + "|" + argv[1] + "|" + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n");
    } else if (verb == "pause") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
    } else if (verb == "background") {
      pid_t child = ::fork();
      if (child == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(std::stol(rest)));
        _exit(0);
      }
      put(1, "background " + std::to_string(child) + "\n");
    } else if (verb == "session") {
      pid_t child = ::fork();
      if (child == 0) {
        ::setsid();
        ::close(1);
        ::close(2);
        std::this_thread::sleep_for(std::chrono::seconds(std::stol(rest)));
        _exit(0);
      }
    } else if (verb == "parent" || verb == "grandparent") {
      pid_t to = ::getppid();
      if (verb == "grandparent") {
        // "/proc/{pid}/stat": "pid (name) state ppid ..."; the name ends at the last ')'.
        std::ifstream stat("/proc/" + std::to_string(to) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream after(text.substr(text.rfind(')') + 2));
        std::string state;
        after >> state >> to;
      }
      ::kill(to, std::stoi(rest));
    } else if (verb == "signal") {
      std::signal(std::stoi(rest), SIG_DFL);
      std::raise(std::stoi(rest));
    } else if (verb == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
