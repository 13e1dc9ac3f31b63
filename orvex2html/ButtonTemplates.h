#pragma once

// The buttons a lesson can place with "[button name ...]": the name (compared without regard to
// case) selects an HTML template whose "@title@" and "@param1@", "@param2@", ... the tag fills.
// Threading: constant, any thread.

#include <string>

namespace orvex2html {

// The template of the named button; empty text for an unknown name.
std::string ButtonTemplate(const std::string& AName);

}  // namespace orvex2html
