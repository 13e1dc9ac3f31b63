#pragma once

// The question's documents in the store: each object is named after its file in the temporary
// folder, and whatever was uploaded is deleted again at the end unless the question was filed.
// Threading: main thread only; every call blocks until the store has answered.

#include <memory>
#include <string>

#include "quire/StoreFile.h"
#include "velotap/docs/Quire.h"

namespace velotap {

class TDocManager {
 public:
  // The one instance, created on first use from the store file; throws quire::EStoreFileError when
  // that file is missing, incomplete or readable by every user (then the next call tries again).
  static TDocManager& Obj();

  explicit TDocManager(const quire::TStoreSettings& ASettings);

  // The file <temporary folder><AFilename> as the object AFilename; true when the store has it.
  bool Upload(const std::string& AFilename);
  // The object AFilename into <temporary folder><AFilename>; true when it arrived whole.
  bool Download(const std::string& AFilename);
  bool Delete(const std::string& AFilename);
  // Deletes the question's four objects (the picture too, taken or not) unless
  // ShouldDeleteOnTerminated is false; failures are ignored.
  void Terminate();

  bool ShouldDeleteOnTerminated() const { return FShouldDeleteOnTerminated; }
  void SetShouldDeleteOnTerminated(bool AValue) { FShouldDeleteOnTerminated = AValue; }
  // The question's identifier, the base name of its documents (velotap's -id=).
  const std::string& ID() const { return FID; }
  void SetID(const std::string& AID) { FID = AID; }
  TQuire& Quire() { return *FQuire; }

 private:
  std::string FBucket;
  std::string FID;
  std::unique_ptr<TQuire> FQuire;
  bool FShouldDeleteOnTerminated = true;
};

}  // namespace velotap
