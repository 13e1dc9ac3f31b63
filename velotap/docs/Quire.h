#pragma once

// The question-document store as velotap sees it: one handle of the quire library, with typed events
// for its progress and listing callbacks. An unassigned event makes the callback do nothing.
// Threading: the calls block their caller until the store has answered; the events run on the
// calling thread, during the call. One thread at a time.

#include <cstdint>
#include <functional>
#include <string>

namespace velotap {

class TQuire {
 public:
  using TWorkEvent = std::function<void(TQuire* ASender, int32_t ACurrentSize, int32_t ATotalSize)>;
  using TListEvent = std::function<void(TQuire* ASender, const std::string& AObjectName, int32_t ASize)>;

  // A handle for the store at AEndpoint; throws std::runtime_error when the library gives none.
  TQuire(const std::string& AEndpoint, const std::string& AID, const std::string& AKey, const std::string& ARegion);
  ~TQuire();
  TQuire(const TQuire&) = delete;
  TQuire& operator=(const TQuire&) = delete;

  // 0 on success; the library's failure code otherwise.
  int32_t Upload(const std::string& ABucketName, const std::string& AObjectName, const std::string& AFileName);
  int32_t Download(const std::string& ABucketName, const std::string& AObjectName, const std::string& AFileName);
  int32_t Delete(const std::string& ABucketName, const std::string& AObjectName);
  // Raises OnList for every object whose name begins with AObjectName.
  void List(const std::string& ABucketName, const std::string& AObjectName);

  TWorkEvent OnUpload;
  TWorkEvent OnDownload;
  TListEvent OnList;

 private:
  void* FHandle = nullptr;
};

}  // namespace velotap
