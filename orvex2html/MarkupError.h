#pragma once

// A group of a lesson cannot be converted (a tag without the argument it needs, a missing
// included file); the line parser reports it and goes on with the next group.

#include <stdexcept>

namespace orvex2html {

class EMarkupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orvex2html
