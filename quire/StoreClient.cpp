/*
 * Talks to an S3-compatible store through libcurl. Upload, Download, Delete and List each fill a
 * TRequest and hand it to Perform, which signs the request with libcurl's SigV4 support. Perform
 * runs it on the client's single easy handle under a mutex. WriteAnswer, ReadBody and Progress are
 * libcurl callbacks that get the TRequest as their user pointer, and Perform maps the outcome to
 * 0, the HTTP status or a QUIRE_ERROR code.
 */
#include "StoreClient.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Quire.h"
#include "foundation/Trace.h"

namespace quire {

namespace {

// curl_global_init must not race itself, so call_once runs it once per process however many
// clients are made at the same time.
void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Fits a size into int32_t: a negative value gives 0, and anything larger, e.g. a 3 GiB object
// (3221225472), gives 2147483647.
int32_t Clamp(curl_off_t AValue) {
  if (AValue < 0) return 0;
  return AValue > INT32_MAX ? INT32_MAX : static_cast<int32_t>(AValue);
}

// The text between the first <ATag> and its end tag, entities decoded; "" when there is none.
std::string Element(const std::string& AXml, const std::string& ATag, size_t AFrom = 0, size_t AUntil = std::string::npos);

// Decodes the five named XML entities and decimal or hex character references; an unknown or
// malformed one leaves its '&' as text and goes on with the next character.
std::string DecodeEntities(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
      continue;
    }
    const size_t end = AText.find(';', i);
    if (end == std::string::npos) {
      out += AText[i];
      continue;
    }
    const std::string name = AText.substr(i + 1, end - i - 1);
    unsigned long code = 0;
    bool known = true;
    if (name == "amp") code = '&';
    else if (name == "lt") code = '<';
    else if (name == "gt") code = '>';
    else if (name == "quot") code = '"';
    else if (name == "apos") code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      char* stop = nullptr;
      code = name[1] == 'x' || name[1] == 'X' ? std::strtoul(name.c_str() + 2, &stop, 16)
                                                : std::strtoul(name.c_str() + 1, &stop, 10);
      // stop must reach the end, so "&#12a;" stays text; code > 0 rejects "&#0;" and "&#x;", where
      // strtoul reads no digit and returns 0.
      known = stop && *stop == '\0' && code > 0 && code <= 0x10FFFF;
    } else {
      known = false;
    }
    if (!known) {
      out += AText[i];
      continue;
    }
    // A character reference becomes UTF-8.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // E.g. "&#xAC00;" needs three bytes: 0xEA, 0xB0, 0x80.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    // Skipping to the ';' keeps output from being decoded twice: "&amp;lt;" gives "&lt;", not "<".
    i = end;
  }
  return out;
}

// Only the bare "<Tag>" form matches, and only its first occurrence from AFrom. Both tags must lie
// before AUntil, so a search bounded by one <Contents> block cannot read into the next.
std::string Element(const std::string& AXml, const std::string& ATag, size_t AFrom, size_t AUntil) {
  const std::string open = "<" + ATag + ">";
  const std::string close = "</" + ATag + ">";
  const size_t start = AXml.find(open, AFrom);
  if (start == std::string::npos || start >= AUntil) return {};
  const size_t stop = AXml.find(close, start + open.size());
  if (stop == std::string::npos || stop > AUntil) return {};
  return DecodeEntities(AXml.substr(start + open.size(), stop - start - open.size()));
}

}  // namespace

// Every byte but letters, digits, "-_.~" and, with AKeepSlash, '/' becomes %XX with uppercase hex,
// one escape per UTF-8 byte. E.g. "a b/c" gives "a%20b/c" when keeping slashes and "a%20b%2Fc"
// otherwise.
std::string UriEncode(const std::string& AText, bool AKeepSlash) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : AText) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~' || (AKeepSlash && c == '/');
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Each <Contents> block gives one entry, with Key and Size searched only inside it. A block
// without its end tag ends the parse, and a missing Size reads as 0. The token is kept only when
// IsTruncated is "true", so the last page leaves NextToken empty.
TListPage ParseListPage(const std::string& AXml) {
  TListPage page;
  for (size_t at = AXml.find("<Contents>"); at != std::string::npos; at = AXml.find("<Contents>", at + 1)) {
    const size_t end = AXml.find("</Contents>", at);
    if (end == std::string::npos) break;
    TListPage::TEntry entry;
    entry.Name = Element(AXml, "Key", at, end);
    entry.Size = std::strtoll(Element(AXml, "Size", at, end).c_str(), nullptr, 10);
    page.Entries.push_back(std::move(entry));
  }
  if (Element(AXml, "IsTruncated") == "true") page.NextToken = Element(AXml, "NextContinuationToken");
  return page;
}

std::string TStoreClient::RegionEndpoint(const std::string& ARegion) { return "https://s3." + ARegion + ".amazonaws.com"; }

TStoreClient::TStoreClient(std::string AEndpoint, std::string AAccessKeyID, std::string ASecretKey, std::string ARegion)
    : FEndpoint(AEndpoint.ends_with('/') ? AEndpoint.substr(0, AEndpoint.size() - 1) : AEndpoint),
      FAccessKeyID(std::move(AAccessKeyID)),
      FSecretKey(std::move(ASecretKey)),
      FRegion(std::move(ARegion)) {
  // Only the global setup happens here; the easy handle is made by the first Perform.
  InitCurl();
}

// A client that never sent a request has no handle to clean up.
TStoreClient::~TStoreClient() {
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

// The bucket is escaped whole, while the object keeps '/' as path separators: "docs/a b.txt" in
// "kb" gives <endpoint>/kb/docs/a%20b.txt.
std::string TStoreClient::ObjectURL(const std::string& ABucket, const std::string& AObject) const {
  return FEndpoint + "/" + UriEncode(ABucket, false) + "/" + UriEncode(AObject, true);
}

// One request's settings plus the state its libcurl callbacks share; it lives on the caller's
// stack throughout Perform.
struct TStoreClient::TRequest {
  std::string Operation;  // for the trace: "TStoreClient.Upload"
  std::string What;       // for the trace: "bucket/object"
  std::string Method = "GET";
  std::string URL;
  FILE* Source = nullptr;  // upload body
  curl_off_t SourceSize = 0;
  FILE* Sink = nullptr;    // download body, written only while the status is 2xx
  std::string Body;        // the answer when there is no sink, or an error answer
  const TProgress* Progress = nullptr;
  bool ProgressOfUpload = false;
  // -1 is never a reported value, so the first progress report always passes the repeat check.
  int32_t LastCurrent = -1;
  int32_t LastTotal = -1;
  bool SinkFailed = false;
  // Set only while curl_easy_perform runs, so WriteAnswer can ask libcurl for the status received
  // so far.
  CURL* Curl = nullptr;
};

namespace {

// Chooses for each chunk where the bytes go, by the status already received: a 2xx answer with a
// sink goes to the file, and anything else goes into Body. Returning fewer bytes than given makes
// libcurl end the transfer with a write error.
size_t WriteAnswer(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* request = static_cast<TStoreClient::TRequest*>(AUser);
  const size_t bytes = ASize * ACount;
  long status = 0;
  curl_easy_getinfo(request->Curl, CURLINFO_RESPONSE_CODE, &status);
  if (request->Sink && status >= 200 && status <= 299) {
    if (std::fwrite(AData, 1, bytes, request->Sink) != bytes) {
      request->SinkFailed = true;
      return 0;
    }
    return bytes;
  }
  // Error answers are short XML documents; a store that sends more than this is cut off.
  if (request->Body.size() + bytes > (request->Sink ? 65536u : 64u * 1024 * 1024)) return 0;
  request->Body.append(AData, bytes);
  return bytes;
}

// A return of 0 at end of file ends the body, while a read error aborts the transfer rather than
// ending it like a complete file.
size_t ReadBody(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* request = static_cast<TStoreClient::TRequest*>(AUser);
  const size_t got = std::fread(AData, 1, ASize * ACount, request->Source);
  if (got == 0 && std::ferror(request->Source)) return CURL_READFUNC_ABORT;
  return got;
}

// libcurl calls this again and again, also when nothing moved, so only a change of (current,
// total) reaches the caller. Returning 0 lets the transfer go on.
int Progress(void* AUser, curl_off_t ADownTotal, curl_off_t ADownNow, curl_off_t AUpTotal, curl_off_t AUpNow) {
  auto* request = static_cast<TStoreClient::TRequest*>(AUser);
  if (!request->Progress || !*request->Progress) return 0;
  const int32_t current = Clamp(request->ProgressOfUpload ? AUpNow : ADownNow);
  const int32_t total = Clamp(request->ProgressOfUpload ? AUpTotal : ADownTotal);
  if (current == request->LastCurrent && total == request->LastTotal) return 0;
  request->LastCurrent = current;
  request->LastTotal = total;
  (*request->Progress)(current, total);
  return 0;
}

struct TSlistDeleter {
  void operator()(curl_slist* AList) const { curl_slist_free_all(AList); }
};

}  // namespace

// Runs one request on the client's single easy handle. The lock makes calls on one client take
// turns, and the handle is made on first use.
int32_t TStoreClient::Perform(TRequest& ARequest) {
  std::scoped_lock lock(FMutex);
  if (!FCurl) FCurl = curl_easy_init();
  CURL* curl = static_cast<CURL*>(FCurl);
  if (!curl) {
    foundation::Trace(ARequest.Operation + " - the HTTP client cannot start");
    return QUIRE_ERROR_TRANSPORT;
  }
  // One handle per client keeps the connection to the store open between the requests.
  curl_easy_reset(curl);
  ARequest.Curl = curl;

  std::unique_ptr<curl_slist, TSlistDeleter> headers;
  // The store must know how the body was hashed for the signature; the body itself is protected by
  // TLS on the way, so it is not hashed twice.
  for (const char* line : {"x-amz-content-sha256: UNSIGNED-PAYLOAD"}) {
    // curl_slist_append returns the head, or NULL with the old list untouched. The head is
    // released before reset, because resetting to the same pointer would free the list just
    // extended.
    curl_slist* longer = curl_slist_append(headers.get(), line);
    if (!longer) return QUIRE_ERROR_TRANSPORT;
    (void)headers.release();
    headers.reset(longer);
  }
  // libcurl's SigV4 form "provider1:provider2:region:service"; region "eu-west-1" gives
  // "aws:amz:eu-west-1:s3". The user name and password set below are the keys it signs with.
  const std::string sigv4 = "aws:amz:" + FRegion + ":s3";
  // Zero-filled, so an empty text later means libcurl left no message.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, ARequest.URL.c_str());
  // Any other scheme in the endpoint makes the transfer fail.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sigv4.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, FAccessKeyID.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, FSecretKey.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "quire/1");
  // libcurl must not use signals when handles run on several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // A store that sends nothing for a minute is given up; a slow but moving transfer may take long.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ARequest);
  // The transfer-info callback is called only while NOPROGRESS is off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ARequest);
  if (ARequest.Source) {
    // With HTTP, UPLOAD makes a PUT, and the known size is sent as its length.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &ARequest);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, ARequest.SourceSize);
  } else if (ARequest.Method != "GET") {
    // After the reset GET is the default, so only other methods, here DELETE, need naming.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, ARequest.Method.c_str());
  }

  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // The status stays 0 when no answer arrived, e.g. a refused connection.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  ARequest.Curl = nullptr;
  // The reset drops the handle's pointers to this call's buffers and to the credentials' copies.
  curl_easy_reset(curl);

  // Checked first: a failed file write also ends libcurl with a write error under a 2xx status,
  // and must count as a file error.
  if (ARequest.SinkFailed) {
    foundation::Trace(ARequest.Operation + " - " + ARequest.What + ": the local file cannot be written");
    return QUIRE_ERROR_FILE;
  }
  // A store's refusal is reported by its status even when libcurl failed too, e.g. an error answer
  // over Body's limit. The trace adds the store's Code, as in "the store answered 404
  // (NoSuchKey)".
  if (status != 0 && (status < 200 || status > 299)) {
    const std::string code = Element(ARequest.Body, "Code");
    foundation::Trace(ARequest.Operation + " - " + ARequest.What + ": the store answered " + std::to_string(status) +
                      (code.empty() ? "" : " (" + code + ")"));
    return static_cast<int32_t>(status);
  }
  // Reached only with status 0 or 2xx: no connection, a timeout, or a transfer that broke off.
  if (result != CURLE_OK) {
    foundation::Trace(ARequest.Operation + " - " + ARequest.What + ": " + (*error ? error : curl_easy_strerror(result)));
    return QUIRE_ERROR_TRANSPORT;
  }
  return 0;
}

int32_t TStoreClient::Upload(const std::string& ABucket, const std::string& AObject, const std::string& AFileName,
                             const TProgress& AProgress) {
  TRequest request;
  request.Operation = "TStoreClient.Upload";
  request.What = ABucket + "/" + AObject;
  // The file is closed when Upload returns, after Perform has read the whole body.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(AFileName.c_str(), "rb"), &std::fclose);
  struct stat info {};
  // Only a regular file's st_size is its content length, so a directory or device is refused even
  // though it may open.
  if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    foundation::Trace(request.Operation + " - " + request.What + ": cannot read the file " + AFileName);
    return QUIRE_ERROR_FILE;
  }
  request.Method = "PUT";
  request.URL = ObjectURL(ABucket, AObject);
  request.Source = file.get();
  request.SourceSize = info.st_size;
  request.Progress = &AProgress;
  request.ProgressOfUpload = true;
  return Perform(request);
}

int32_t TStoreClient::Download(const std::string& ABucket, const std::string& AObject, const std::string& AFileName,
                               const TProgress& AProgress) {
  TRequest request;
  request.Operation = "TStoreClient.Download";
  request.What = ABucket + "/" + AObject;
  // The object arrives in a file of its own beside the target, which takes the target's place only
  // once everything has arrived: a broken transfer leaves neither a partial file nor a damaged one.
  std::string partName = AFileName + ".partXXXXXX";
  // mkstemp fills in the XXXXXX in place and creates the file. Keeping it beside the target keeps
  // it on the same file system, which the final rename needs.
  const int fd = ::mkstemp(partName.data());
  if (fd < 0) {
    foundation::Trace(request.Operation + " - " + request.What + ": cannot create a file beside " + AFileName);
    return QUIRE_ERROR_FILE;
  }
  FILE* part = ::fdopen(fd, "wb");
  // The descriptor is still open when fdopen fails, so it is closed here and the empty part file
  // removed.
  if (!part) {
    ::close(fd);
    ::unlink(partName.c_str());
    foundation::Trace(request.Operation + " - " + request.What + ": cannot write beside " + AFileName);
    return QUIRE_ERROR_FILE;
  }
  request.URL = ObjectURL(ABucket, AObject);
  request.Sink = part;
  request.Progress = &AProgress;
  int32_t result = Perform(request);
  // fclose writes out buffered bytes, so its failure is a lost write; an earlier error code is
  // kept as the result.
  if (std::fclose(part) != 0 && result == 0) {
    foundation::Trace(request.Operation + " - " + request.What + ": the local file cannot be written");
    result = QUIRE_ERROR_FILE;
  }
  // rename replaces an existing target in one step, so readers see either the old file or the
  // whole new one.
  if (result == 0 && std::rename(partName.c_str(), AFileName.c_str()) != 0) {
    foundation::Trace(request.Operation + " - " + request.What + ": cannot replace " + AFileName);
    result = QUIRE_ERROR_FILE;
  }
  // On success the part file no longer exists under its name; on any failure it is removed.
  if (result != 0) ::unlink(partName.c_str());
  return result;
}

int32_t TStoreClient::Delete(const std::string& ABucket, const std::string& AObject) {
  TRequest request;
  request.Operation = "TStoreClient.Delete";
  request.What = ABucket + "/" + AObject;
  request.Method = "DELETE";
  request.URL = ObjectURL(ABucket, AObject);
  return Perform(request);
}

// Requests one page after another and reports each page's objects before asking for the next, so a
// later failure leaves earlier reports standing. It ends when a page carries no token.
int32_t TStoreClient::List(const std::string& ABucket, const std::string& APrefix, const TListed& AListed) {
  std::string token;
  do {
    TRequest request;
    request.Operation = "TStoreClient.List";
    request.What = ABucket + "/" + APrefix + "*";
    // The parameters are already in the signature's canonical form: sorted by name and encoded.
    std::string query;
    // The token is escaped including '/': "a+/=" becomes "a%2B%2F%3D".
    if (!token.empty()) query += "continuation-token=" + UriEncode(token, false) + "&";
    query += "list-type=2&";
    // The page size is left to the store unless FListPageSize is positive.
    if (FListPageSize > 0) query += "max-keys=" + std::to_string(FListPageSize) + "&";
    // prefix= stays even when empty, which lists every object.
    query += "prefix=" + UriEncode(APrefix, false);
    request.URL = FEndpoint + "/" + UriEncode(ABucket, false) + "?" + query;
    if (const int32_t result = Perform(request); result != 0) return result;
    const TListPage page = ParseListPage(request.Body);
    for (const auto& entry : page.Entries) {
      // Sizes above INT32_MAX are reported as INT32_MAX.
      if (AListed) AListed(entry.Name, Clamp(entry.Size));
    }
    // A token equal to the one just sent would request the same page for ever, so the listing ends
    // as a transport failure.
    if (!page.NextToken.empty() && page.NextToken == token) {
      foundation::Trace(request.Operation + " - " + request.What + ": the store repeats its listing page");
      return QUIRE_ERROR_TRANSPORT;
    }
    token = page.NextToken;
  } while (!token.empty());
  return 0;
}

}  // namespace quire
