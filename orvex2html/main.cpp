// orvex2html: converts lesson sources into the lesson pages of OrvexCode (see README.md).

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "orvex2html/Converter.h"
#include "foundation/Folders.h"
#include "foundation/Trace.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    orvex2html::RunConverter(args, foundation::AppFolder(), std::cout);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "orvex2html: Error - " << error.what() << std::endl;
    foundation::Trace("orvex2html - " + std::string(error.what()));
    foundation::TraceFlush();
    return 1;
  }
  std::cout << std::flush;
  // Lines traced during the run (skipped lessons and folders, the reasons of group errors) must
  // reach the log before the wait, which may never end for a console left open.
  foundation::TraceFlush();
  // The console window stays until the user has read it; without a console (input closed) the
  // read ends at once.
  std::string line;
  std::getline(std::cin, line);
  return 0;
}
