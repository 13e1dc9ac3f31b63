#pragma once

// One connection to an S3-compatible store: path-style object addresses under an endpoint, every
// request signed with AWS Signature Version 4 for the region and the service "s3". The C interface
// of Quire.h is a thin layer over it; results follow Quire.h (0, an HTTP status, or a QUIRE_ERROR_*).
// Threading: any thread; the calls of one client take turns (FMutex guards the HTTP handle).

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quire {

class TStoreClient {
 public:
  using TProgress = std::function<void(int32_t ACurrent, int32_t ATotal)>;
  using TListed = std::function<void(const std::string& AName, int32_t ASize)>;

  TStoreClient(std::string AEndpoint, std::string AAccessKeyID, std::string ASecretKey, std::string ARegion);
  ~TStoreClient();
  TStoreClient(const TStoreClient&) = delete;
  TStoreClient& operator=(const TStoreClient&) = delete;

  int32_t Upload(const std::string& ABucket, const std::string& AObject, const std::string& AFileName,
                 const TProgress& AProgress);
  int32_t Download(const std::string& ABucket, const std::string& AObject, const std::string& AFileName,
                   const TProgress& AProgress);
  int32_t Delete(const std::string& ABucket, const std::string& AObject);
  // 0 when the whole listing arrived; else the failure of the page that broke it off.
  int32_t List(const std::string& ABucket, const std::string& APrefix, const TListed& AListed);
  // How many objects one listing request asks for; 0 leaves it to the store (1000 for S3).
  void SetListPageSize(int APageSize) { FListPageSize = APageSize; }

  // "https://s3.<region>.amazonaws.com", the store of a region when no endpoint is given.
  static std::string RegionEndpoint(const std::string& ARegion);

  // One request's state, shared with the HTTP client's callbacks.
  struct TRequest;

 private:
  int32_t Perform(TRequest& ARequest);
  std::string ObjectURL(const std::string& ABucket, const std::string& AObject) const;

  const std::string FEndpoint;  // without a trailing "/"
  const std::string FAccessKeyID;
  const std::string FSecretKey;
  const std::string FRegion;
  int FListPageSize = 0;
  std::mutex FMutex;  // guards FCurl
  void* FCurl = nullptr;
};

// Percent-encodes as Signature Version 4 expects: letters, digits and "-_.~" stay, and "/" too when
// AKeepSlash; every other byte becomes %XX with upper-case hex digits.
std::string UriEncode(const std::string& AText, bool AKeepSlash);

// The objects of one page of a ListObjectsV2 answer, with the token of the next page ("" when the
// listing is complete).
struct TListPage {
  struct TEntry {
    std::string Name;
    int64_t Size = 0;
  };
  std::vector<TEntry> Entries;
  std::string NextToken;
};
TListPage ParseListPage(const std::string& AXml);

}  // namespace quire
