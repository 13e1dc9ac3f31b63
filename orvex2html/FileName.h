#pragma once

// The lesson file being converted and the names derived from it, with the element-id counter of
// its page.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <cstdint>
#include <string>

namespace orvex2html {

class TFileName {
 public:
  static TFileName& Obj();

  // Starts a lesson: remembers its full path and restarts the ids at src_1.
  void Init(const std::string& AFileName);

  // The folder of the lesson with its trailing "/" (empty for a bare file name).
  std::string Path() const;
  const std::string& Name() const { return FFileName; }
  // The page written for the lesson: its name with the extension replaced by ".html" (".html"
  // appended when the name has no extension).
  std::string Html() const;
  // The lesson level from the first "."-separated item of the file name (s1002 -> "starter2").
  std::string Level() const;
  // The second "."-separated item of the file name (03 for s1001.03.ac); empty when there is none.
  std::string UnitNo() const;
  // Draws the next element id: src_1, src_2, ...
  std::string SrcID();

 private:
  std::string BaseName() const;

  int32_t FSrcID = 0;
  std::string FFileName;
};

}  // namespace orvex2html
