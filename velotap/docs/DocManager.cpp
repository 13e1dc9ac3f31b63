/*
 * Binds the store client to one bucket and maps each object name to the same name in the temporary
 * folder. Each call is true only when the client returns 0. Terminate deletes the four documents
 * named after FID.
 */
#include "DocManager.h"

#include "foundation/Folders.h"

namespace velotap {

TDocManager& TDocManager::Obj() {
  // A function-local static: if construction throws, no instance is kept and the next call tries
  // again.
  static TDocManager instance(quire::LoadStoreSettings());
  return instance;
}

TDocManager::TDocManager(const quire::TStoreSettings& ASettings)
    : FBucket(ASettings.Bucket),
      FQuire(std::make_unique<TQuire>(ASettings.Endpoint, ASettings.AccessKeyID, ASettings.SecretKey, ASettings.Region)) {}

bool TDocManager::Upload(const std::string& AFilename) {
  return FQuire->Upload(FBucket, AFilename, foundation::TempFolder() + AFilename) == 0;
}

bool TDocManager::Download(const std::string& AFilename) {
  return FQuire->Download(FBucket, AFilename, foundation::TempFolder() + AFilename) == 0;
}

bool TDocManager::Delete(const std::string& AFilename) { return FQuire->Delete(FBucket, AFilename) == 0; }

void TDocManager::Terminate() {
  if (!FShouldDeleteOnTerminated) return;
  for (const char* suffix : {".question", ".editor", ".terminal", ".jpg"}) Delete(FID + suffix);
}

}  // namespace velotap
