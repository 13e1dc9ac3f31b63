#pragma once

// Builds one lesson page: the folder's template "templete.html" with its "@title@", "@list@" and
// "@body@" filled by the page title, the contents list and the body.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <functional>
#include <string>

#include "PageTemplate.h"

namespace orvex2html {

class TGeneratorHTML {
 public:
  // Starts a page for the current lesson (TFileName); raises EFileError when the lesson's folder
  // has no readable template. The template is read when the lesson's folder differs from the one
  // read last, so a folder's lessons share one reading.
  void Init();
  // The next Init reads the template again (a new run, in which the file may have changed).
  void ForgetTemplate();
  // The page title; a later call replaces an earlier one.
  void SetMainTitle(const std::string& ATitle);
  // A chapter heading: a contents entry linking to its body item, a bold heading for one that
  // begins with ".", nothing for chapter 0.
  void AddTitle(const std::string& ATitle);
  void AddBody(const std::string& ABody);
  // Writes the page next to the lesson, or hands it to OnPage when that is set; raises EFileError
  // when it cannot.
  void SaveToFile();
  std::function<void(const std::string& APath, std::string AText)> OnPage;

 private:
  TPageTemplate FSource;
  std::string FSourceFolder;
  bool FSourceRead = false;
  std::string FTile;
  std::string FList;
  std::string FBody;
};

}  // namespace orvex2html
