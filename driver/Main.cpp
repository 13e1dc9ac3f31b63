// The driver program: starts the USB-to-serial driver installer that fits this machine and ends at
// once with exit code 0, whatever the outcome; the installer shows its own messages.

#include "driver/InstallerRule.h"
#include "foundation/Folders.h"

int main() {
  driver::StartInstaller(foundation::AppFolder());
  return 0;
}
