#pragma once

// The script by which the editor window answers a page after "OpenFile": the page's handler called
// with the tag. The handler's name comes from a page and the script runs in every web view, so only
// a plain script name is accepted: anything else could carry script into the other pages.
// Threading: stateless, any thread.

#include <optional>
#include <string>

namespace windows {

// Letters, digits, "_" and "$", in names that do not start with a digit, joined by single dots
// ("on_open", "editor.onOpen", "$cb").
bool IsPlainScriptName(const std::string& AName);

// AHandler + "(\"" + ATag + "\")"; empty when the handler is no plain script name or the tag holds
// a character that would end the string.
std::optional<std::string> HandlerCall(const std::string& AHandler, const std::string& ATag);

}  // namespace windows
