#pragma once

namespace velltax::shell {

// Starts the program: configuration, window, event loop. Returns the process exit status:
// 0 once the window is closed, 101 when start-up fails (after a message on standard error).
int run();

#ifdef VELLTAX_AUTOMATION
// The automation build: as run(), and with "--automation" among the arguments the window's
// web view is handed to a WebDriver session (WebKitWebDriver launches the program that way).
int run_for_automation(int argc, char** argv);
#endif

}  // namespace velltax::shell
