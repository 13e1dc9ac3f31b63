/*
 * Routes a question by the scheme of its trimmed URL. http and https go to AskEndpoint, and a file
 * URL is turned into a local path whose loaded TFaq answers it. qna_maker_ask turns NULL texts
 * into empty ones and keeps the answer in a per-thread string whose buffer it returns. Any
 * std::exception becomes the empty answer plus one trace line.
 */
#include "QnaMaker.h"

#include <cctype>
#include <string>

#include "Endpoint.h"
#include "Faq.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace {

// "file:///path" or "file://localhost/path" -> "/path", percent escapes decoded.
std::string FilePath(const std::string& AURL) {
  std::string rest = AURL.substr(7);
  // Erasing 9 of the 10 characters keeps the slash: "localhost/tmp/x" becomes "/tmp/x".
  if (foundation::StartsText("localhost/", rest)) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') throw qna::EQnaError("a file address needs an absolute path: " + AURL);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits after the '%': "my%20faq" gives "my faq", while "%zz" or a
    // "%2" at the very end is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

std::string Ask(const std::string& AURL, const std::string& AKey, const std::string& AQuestion) {
  const std::string url = foundation::Trim(AURL);
  if (foundation::StartsText("http://", url) || foundation::StartsText("https://", url)) {
    return qna::AskEndpoint(url, AKey, AQuestion);
  }
  if (foundation::StartsText("file://", url)) return qna::TFaq::LoadFromFile(FilePath(url)).Answer(AQuestion);
  throw qna::EQnaError("not an http, https or file address: " + url);
}

}  // namespace

extern "C" void qna_maker_init(void) { qna::InitHttp(); }

extern "C" const char* qna_maker_ask(const char* url, const char* key, const char* question) {
  // Each thread has its own string, so the returned pointer stays valid until this thread's next
  // call whatever other threads do.
  thread_local std::string answer;
  try {
    answer = Ask(url ? url : "", key ? key : "", question ? question : "");
  } catch (const std::exception& error) {
    answer.clear();
    foundation::Trace(std::string("qna_maker_ask - ") + error.what());
  }
  return answer.c_str();
}
