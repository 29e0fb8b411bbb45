#include "shell/run.h"

#ifdef VELLTAX_AUTOMATION
// The automation build alone takes arguments: those WebKitWebDriver passes when it launches it.
int main(int argc, char** argv) { return velltax::shell::run_for_automation(argc, argv); }
#else
int main() { return velltax::shell::run(); }
#endif
