#include "shell/run.h"

int main() { return velltax::shell::run(); }
