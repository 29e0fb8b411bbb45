// velltax-run-keeper: keeps one program run for the window's process (see ots/program_run.h).
#include "ots/program_run.h"

int main(int argc, char** argv) { return velltax::ots::run_keeper_main(argc, argv); }
