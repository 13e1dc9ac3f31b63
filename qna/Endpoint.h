#pragma once

// The answer of a generateAnswer endpoint: POST {"question": ...} with the header
// "Authorization: EndpointKey <key>", read answers[0].answer from the JSON reply.
// Threading: any thread; every call uses its own connection.

#include <stdexcept>
#include <string>

namespace qna {

// A failed question: the text says why and never holds the key.
class EQnaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prepares libcurl once per process; safe to call from any thread, any number of times.
void InitHttp();

// The answer to AQuestion, or empty text when the endpoint has none (an empty "answers" list).
// Throws EQnaError when the request fails, the endpoint answers with a status other than 2xx, or
// the reply is not the expected JSON.
std::string AskEndpoint(const std::string& AURL, const std::string& AKey, const std::string& AQuestion);

}  // namespace qna
