/*
 * Wraps one store-library handle. The constructor hands this object to the library as the handle's
 * context. The free callbacks cast that context back to TQuire and raise its matching event when
 * one is assigned.
 */
#include "Quire.h"

#include <stdexcept>

#include "quire/Quire.h"

namespace velotap {

namespace {

// Has the library's plain-function signature; AContext is the TQuire given when the handle was
// created.
void UploadProgress(void* AContext, int32_t ACurrent, int32_t ATotal) {
  auto* quire = static_cast<TQuire*>(AContext);
  if (quire->OnUpload) quire->OnUpload(quire, ACurrent, ATotal);
}

void DownloadProgress(void* AContext, int32_t ACurrent, int32_t ATotal) {
  auto* quire = static_cast<TQuire*>(AContext);
  if (quire->OnDownload) quire->OnDownload(quire, ACurrent, ATotal);
}

void Listed(void* AContext, const char* AName, int32_t ASize) {
  auto* quire = static_cast<TQuire*>(AContext);
  if (quire->OnList) quire->OnList(quire, AName, ASize);
}

}  // namespace

TQuire::TQuire(const std::string& AEndpoint, const std::string& AID, const std::string& AKey,
               const std::string& ARegion)
    : FHandle(createQuireAt(this, AEndpoint.c_str(), AID.c_str(), AKey.c_str(), ARegion.c_str())) {
  // With no handle the constructor throws, so the destructor never runs and releaseQuire is never
  // called with null.
  if (!FHandle) throw std::runtime_error("TQuire.Create - the store library gave no handle");
}

TQuire::~TQuire() { releaseQuire(FHandle); }

int32_t TQuire::Upload(const std::string& ABucketName, const std::string& AObjectName, const std::string& AFileName) {
  return uploadQuire(FHandle, ABucketName.c_str(), AObjectName.c_str(), AFileName.c_str(), &UploadProgress);
}

int32_t TQuire::Download(const std::string& ABucketName, const std::string& AObjectName, const std::string& AFileName) {
  return downloadQuire(FHandle, ABucketName.c_str(), AObjectName.c_str(), AFileName.c_str(), &DownloadProgress);
}

int32_t TQuire::Delete(const std::string& ABucketName, const std::string& AObjectName) {
  return deleteQuire(FHandle, ABucketName.c_str(), AObjectName.c_str());
}

// Each object found is reported through Listed; List itself returns nothing.
void TQuire::List(const std::string& ABucketName, const std::string& AObjectName) {
  listQuire(FHandle, ABucketName.c_str(), AObjectName.c_str(), &Listed);
}

}  // namespace velotap
