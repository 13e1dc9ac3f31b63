/*
 * Fetches text over HTTP through libcurl or reads it from a file, and returns it as UTF-8 text.
 * HttpGet makes one request into a string. DownloadText and DownloadTextUTF8 differ only in how
 * they fail: one returns empty, the other raises EDownloadError. LoadText and LoadTextUTF8 choose
 * between downloading and reading a file by looking for a web scheme in the location. LoadText
 * turns every std::exception into a trace and an empty result, while LoadTextUTF8 lets download
 * errors reach the caller and traps only file errors.
 */
#include "Loader.h"

#include <curl/curl.h>

#include <memory>

#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using namespace foundation;

namespace core {

namespace {

// The agent name the content servers see from the native loaders.
constexpr const char* kAgent = "OrvexCodeApp";

// This is libcurl's write callback, and it appends each chunk to the string given as
// CURLOPT_WRITEDATA. Returning the full byte count accepts the chunk; any other count would make
// libcurl abort the transfer.
size_t AppendBody(char* AData, size_t ASize, size_t ACount, void* AUser) {
  static_cast<std::string*>(AUser)->append(AData, ASize * ACount);
  return ASize * ACount;
}

// One GET into memory; false with AError filled on a transport failure or an HTTP error status.
bool HttpGet(const std::string& AURL, std::string& ABody, std::string& AError) {
  // A function-local static runs curl_global_init once per process, and C++ makes that first run
  // thread-safe. The result is remembered, so a failed start fails every later call without
  // retrying.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) {
    AError = "the HTTP client cannot start";
    return false;
  }
  // The deleter is curl_easy_cleanup, so the handle is freed on every return path, the early
  // failures included.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    AError = "the HTTP client cannot start";
    return false;
  }
  // The loaders bypass every cache between us and the server: lessons change while students work.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
      curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"), curl_slist_free_all);
  // The buffer starts zeroed so that an empty first byte means libcurl wrote no detail, which the
  // error branch below checks.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, AURL.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // With FAILONERROR an HTTP status of 400 or more is a failure, so a 404 page never comes back as
  // the body.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  // The transfer is cut off when it moves less than 1 byte per second for 30 seconds. There is no
  // limit on total time, only the 10 second connect limit.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
  // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters because the loaders
  // may be called from any thread.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &ABody);
  const CURLcode result = curl_easy_perform(curl.get());
  if (result == CURLE_OK) return true;
  // The detailed message from the error buffer is preferred, and libcurl's generic text for the
  // code is the fallback.
  AError = *error ? error : curl_easy_strerror(result);
  // Clearing drops any partial body already appended, so a failure never returns half a file.
  ABody.clear();
  return false;
}

bool IsWebAddress(const std::string& ALocation) {
  return ALocation.find("https://") != std::string::npos || ALocation.find("http://") != std::string::npos;
}

}  // namespace

// A successful empty body also gives "", so callers cannot tell it from a failure.
std::string DownloadText(const std::string& AURL) {
  std::string body, error;
  if (!HttpGet(AURL, body, error)) return {};
  return SanitizeUtf8(body);
}

std::string DownloadTextUTF8(const std::string& AURL) {
  std::string body, error;
  if (!HttpGet(AURL, body, error)) throw EDownloadError(AURL + ": " + error);
  return SanitizeUtf8(body);
}

std::string LoadText(const std::string& ALocation) {
  try {
    // Backslashes become slashes before downloading, so Base + "lib\main.py" requests lib/main.py.
    // The try covers both branches.
    if (IsWebAddress(ALocation)) return DownloadText(ReplaceAll(ALocation, "\\", "/"));
    return LoadFileAsUTF8(ALocation);
  } catch (const std::exception& error) {
    Trace("LoadText - " + std::string(error.what()));
    return {};
  }
}

std::string LoadTextUTF8(const std::string& ALocation) {
  // The download sits outside the try so EDownloadError reaches the caller. Only errors from
  // reading a file are trapped and traced.
  if (IsWebAddress(ALocation)) return DownloadTextUTF8(ReplaceAll(ALocation, "\\", "/"));
  try {
    return LoadFileAsUTF8(ALocation);
  } catch (const std::exception& error) {
    Trace("LoadTextUTF8 - " + std::string(error.what()));
    return {};
  }
}

}  // namespace core
