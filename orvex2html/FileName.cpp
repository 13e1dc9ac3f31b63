#include "FileName.h"

#include <string_view>

namespace orvex2html {

namespace {

std::string_view DotItem(std::string_view AName, int AIndex) {
  for (int i = 0; i < AIndex; ++i) {
    const size_t dot = AName.find('.');
    if (dot == std::string_view::npos) return {};
    AName.remove_prefix(dot + 1);
  }
  return AName.substr(0, AName.find('.'));
}

}  // namespace

TFileName& TFileName::Obj() {
  thread_local TFileName instance;
  return instance;
}

void TFileName::Init(const std::string& AFileName) {
  FFileName = AFileName;
  FSrcID = 0;
}

std::string TFileName::Path() const {
  const size_t slash = FFileName.rfind('/');
  return slash == std::string::npos ? std::string() : FFileName.substr(0, slash + 1);
}

std::string TFileName::BaseName() const {
  const size_t slash = FFileName.rfind('/');
  return slash == std::string::npos ? FFileName : FFileName.substr(slash + 1);
}

std::string TFileName::Html() const {
  // Only a dot inside the file name starts the extension; a dot in a folder name must not cut the
  // path and send the page somewhere else.
  const size_t slash = FFileName.rfind('/');
  const size_t dot = FFileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FFileName + ".html";
  return FFileName.substr(0, dot) + ".html";
}

std::string TFileName::Level() const {
  const std::string name = BaseName();
  std::string level(DotItem(name, 0));
  if (level.empty()) return level;
  // A substring test of the name in each list, as the lesson catalogue has always matched levels.
  if (std::string_view("s1001 s1006 s1007 s1008").find(level) != std::string_view::npos) level = "starter";
  if (std::string_view("s1002").find(level) != std::string_view::npos) level = "starter2";
  if (std::string_view("s1004 s1011 s1012 s1013").find(level) != std::string_view::npos) level = "app";
  if (std::string_view("s1005").find(level) != std::string_view::npos) level = "app2";
  return level;
}

std::string TFileName::UnitNo() const { return std::string(DotItem(BaseName(), 1)); }

std::string TFileName::SrcID() { return "src_" + std::to_string(++FSrcID); }

}  // namespace orvex2html
