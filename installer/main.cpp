// The stub: the installer on the terminal.
#include "installer/steps.h"
#include "platform/platform.h"

int main() {
  if (!platform::OpenConsole()) return 1;
  RunInstaller();
}
