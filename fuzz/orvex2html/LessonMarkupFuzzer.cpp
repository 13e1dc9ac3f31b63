// Feeds arbitrary text through the group splitter and the line parser and checks what must hold for
// every input: groups are never empty, end with a line break and hold no tab; every group raises
// exactly one body or answer event, last, after at most one title event.
// The lesson lives in a folder that does not exist, so "[file" can never reach a real file.
// Run with XDG_STATE_HOME pointing to an unwritable place so that the trace of the many group
// errors is not written to the log file.

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include "orvex2html/FileName.h"
#include "orvex2html/GroupParser.h"
#include "orvex2html/LessonFiles.h"
#include "orvex2html/LineParser.h"
#include "orvex2html/Translation.h"

namespace {

class TNullBuffer : public std::streambuf {
 protected:
  int overflow(int AChar) override { return AChar; }
};

struct TSetup {
  TSetup() : Console(&Buffer) {
    orvex2html::TTranslation::Obj().SetText("run=Run\nstop=Stop\nconnect=@param1@ @title@\n@1=@\n@2=\\n@video_button@\n");
    Parser.SetConsole(Console);
    Parser.OnTitle = [this](const std::string&) { Titles += 1; };
    Parser.OnMinaTitle = [this](const std::string&) { Titles += 1; };
    Parser.OnBody = [this](const std::string&) { Outputs += 1; };
    Parser.OnAnswer = [this](const std::string&) { Outputs += 1; };
    Groups.OnGroup = [this](const std::string& AGroup) {
      if (AGroup.size() < 2 || AGroup.compare(AGroup.size() - 2, 2, "\r\n") != 0) std::abort();
      if (AGroup.find('\t') != std::string::npos) std::abort();
      Titles = 0;
      Outputs = 0;
      Parser.Execute(AGroup);
      if (Outputs != 1 || Titles > 1) std::abort();
    };
  }
  TNullBuffer Buffer;
  std::ostream Console;
  orvex2html::TLineParser Parser;
  orvex2html::TGroupParser Groups;
  int Titles = 0;
  int Outputs = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static TSetup setup;
  const std::string input(reinterpret_cast<const char*>(AData), ASize);
  orvex2html::TFileName::Obj().Init("/nonexistent-orvex2html-fuzz/s1002.07.ac");
  setup.Groups.Execute(input);
  // The program reads lessons through the file loader; its line form must split the same way.
  setup.Groups.Execute(orvex2html::TextToLines(input));
  return 0;
}
