/*
 * Downloads every object the store lists for a question identifier into a local folder and reports
 * each download through OnFetched or OnFailed. Fetch checks the identifier with IsPlainName, reads
 * the store settings, creates the folder and opens a store handle, at the configured endpoint when
 * one is set. It then lists the names into a vector through a static callback and downloads each
 * name that is a plain file name. IsPlainName guards both the identifier and every listed name.
 */
#include "QuestionDocuments.h"

#include <filesystem>
#include <stdexcept>

#include <quire/Quire.h>
#include <quire/StoreFile.h>

namespace teacher {

bool TQuestionDocuments::IsPlainName(const std::string& AName) {
  // Accepts "shot.png" but rejects "", ".", "..", "a/b" and any name holding a NUL byte, so a name
  // can only ever be a single entry of the folder.
  return !AName.empty() && AName != "." && AName != ".." && AName.find('/') == std::string::npos &&
         AName.find('\0') == std::string::npos;
}

std::vector<TFetchedDocument> TQuestionDocuments::Fetch(const std::string& ADocID, const std::string& AFolder) {
  if (!IsPlainName(ADocID)) throw std::runtime_error("not a question identifier: " + ADocID);
  const quire::TStoreSettings settings = quire::LoadStoreSettings();
  std::filesystem::create_directories(AFolder);

  // The list callback reaches its names through the handle's context.
  std::vector<std::string> names;
  struct TCollect {
    static void Add(void* AContext, const char* AName, int32_t) {
      static_cast<std::vector<std::string>*>(AContext)->push_back(AName);
    }
  };
  // The vector is handed over as the handle's context; an empty Endpoint selects the plain
  // constructor, any other value the one that takes an address.
  QuireHandle store = settings.Endpoint.empty()
                          ? createQuire(&names, settings.AccessKeyID.c_str(), settings.SecretKey.c_str(),
                                        settings.Region.c_str())
                          : createQuireAt(&names, settings.Endpoint.c_str(), settings.AccessKeyID.c_str(),
                                          settings.SecretKey.c_str(), settings.Region.c_str());
  listQuire(store, settings.Bucket.c_str(), ADocID.c_str(), &TCollect::Add);
  std::vector<TFetchedDocument> fetched;
  for (const auto& name : names) {
    // Object names come from the store: only a plain file name is written into the folder.
    if (!IsPlainName(name)) continue;
    const std::string target = (std::filesystem::path(AFolder) / name).string();
    const int32_t result = downloadQuire(store, settings.Bucket.c_str(), name.c_str(), target.c_str(), nullptr);
    // Only a result of 0 counts as success; any other code is passed unchanged to OnFailed and the
    // document is left out of the returned list.
    if (result == 0) {
      // The size is read from the written file, not taken from the store's listing.
      TFetchedDocument document{name, target, std::filesystem::file_size(target)};
      if (OnFetched) OnFetched(document);
      fetched.push_back(std::move(document));
    } else if (OnFailed) {
      OnFailed(name, result);
    }
  }
  releaseQuire(store);
  return fetched;
}

}  // namespace teacher
