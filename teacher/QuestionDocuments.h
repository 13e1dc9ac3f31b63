#pragma once

// A question's documents in the store: every object whose name begins with the question's identifier
// (its text, the editor's source, the screenshot) is downloaded into a folder of the teacher's.
// Threading: a blocking call on the caller's thread; the events fire on that thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace teacher {

struct TFetchedDocument {
  std::string Name;
  std::string FileName;  // the full path of the downloaded copy
  uintmax_t Size = 0;
};

class TQuestionDocuments {
 public:
  // A document downloaded, or one that failed (the store client's result code).
  std::function<void(const TFetchedDocument& ADocument)> OnFetched;
  std::function<void(const std::string& AName, int32_t AResult)> OnFailed;

  // Downloads the documents of ADocID into AFolder (created when missing) with the store settings of
  // the user's configuration. Returns the documents fetched; throws std::runtime_error when the
  // identifier is no plain name or the settings cannot be read.
  std::vector<TFetchedDocument> Fetch(const std::string& ADocID, const std::string& AFolder);

  // Whether AName may become a file of the folder: a plain name, neither "." nor "..".
  static bool IsPlainName(const std::string& AName);
};

}  // namespace teacher
