/*
 * Sends one question to an answer service over HTTP with libcurl and returns the first answer's
 * text. InitHttp runs libcurl's process-wide set-up once. AskEndpoint checks the key, builds the
 * JSON body and the headers, and posts them with time limits. It then checks the transfer result,
 * the HTTP status and the reply's shape, throwing EQnaError at the first failure.
 */
#include "Endpoint.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "foundation/JsonData.h"
#include "foundation/TextUtils.h"

namespace qna {

namespace {

// libcurl write callback that appends each chunk to the std::string given as WRITEDATA. Returning
// the full byte count tells libcurl the data was taken; any other count aborts the transfer.
size_t AppendBody(char* AData, size_t ASize, size_t ACount, void* ABody) {
  static_cast<std::string*>(ABody)->append(AData, ASize * ACount);
  return ASize * ACount;
}

}  // namespace

void InitHttp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string AskEndpoint(const std::string& AURL, const std::string& AKey, const std::string& AQuestion) {
  // The key travels in a header line: a line break in it would let it add headers of its own.
  if (AKey.find_first_of("\r\n") != std::string::npos) throw EQnaError("the endpoint key holds a line break");
  InitHttp();
  // The deleter frees the handle on every throw below as well as on return.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw EQnaError("the HTTP client cannot start");

  std::string body = "{\"question\":";
  foundation::WriteJsonString(foundation::SanitizeUtf8(AQuestion), body);
  body += "}";
  const std::string authorization = "Authorization: EndpointKey " + AKey;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  // curl_slist_append returns the list head, which after the first line is the pointer already
  // owned, or null on failure. Release comes before reset so the owned list is not freed while
  // still in use.
  for (const char* line : {authorization.c_str(), "Content-Type: application/json", "Accept: application/json"}) {
    curl_slist* longer = curl_slist_append(headers.get(), line);
    if (!longer) throw EQnaError("out of memory");
    headers.release();
    headers.reset(longer);
  }

  std::string reply;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, AURL.c_str());
  // Restricts the transfer to http and https, so the URL cannot select other schemes libcurl
  // supports.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  // The size is given explicitly, so libcurl sends exactly body.size() bytes.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "OrvexCodeApp");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  // The page's script waits for the answer, so a silent service must not hold it for long.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  // Keeps libcurl from using signals for its time limits, as required when it runs on threads
  // other than the main one.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
  const CURLcode result = curl_easy_perform(curl.get());
  // The error buffer's detail is preferred over the generic code text. The message holds the URL
  // but not the key.
  if (result != CURLE_OK) throw EQnaError(AURL + ": " + (*error ? error : curl_easy_strerror(result)));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) throw EQnaError(AURL + ": the endpoint answered " + std::to_string(status));

  using TKind = foundation::TJsonValue::TKind;
  foundation::TJsonValue root;
  if (!foundation::TJsonValue::Parse(reply, root) || root.Kind != TKind::Object) {
    throw EQnaError(AURL + ": the reply is no JSON object");
  }
  const foundation::TJsonValue* answers = root.Find("answers");
  if (!answers || answers->Kind != TKind::Array) throw EQnaError(AURL + ": the reply has no \"answers\" list");
  // An empty list is the "no answer" case and gives empty text rather than an error.
  if (answers->Items.empty()) return {};
  const foundation::TJsonValue* answer = answers->Items.front().Find("answer");
  if (!answer || answer->Kind != TKind::String) throw EQnaError(AURL + ": the first answer has no \"answer\" text");
  return answer->Text;
}

}  // namespace qna
