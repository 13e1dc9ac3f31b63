#pragma once

// What the call center keeps across restarts, in one SQLite database (WAL): teacher accounts with
// Argon2id password hashes, questions with their state, the chat lines of each question and the
// e-mail inquiries.
// Threading: one thread at a time per object; the server uses it on its I/O thread only (password
// checks, which are slow on purpose, run on a worker with an object of their own).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace callcenter {

class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TQuestionRow {
  int64_t QuestionID = 0;
  std::string DocID;
  std::string UserID;
  std::string Status;  // "waiting", "taken" or "ended"
  std::string TakerUserID;
};

struct TChatRow {
  std::string UserID;
  std::string Time;
  std::string Msg;
  int32_t Color = 0;
};

class TCallStore {
 public:
  // Opens (and creates) the database file; throws EStoreError.
  explicit TCallStore(const std::string& AFileName);
  ~TCallStore();
  TCallStore(const TCallStore&) = delete;
  TCallStore& operator=(const TCallStore&) = delete;

  // Adds a teacher or replaces the password of an existing one.
  void SetTeacher(const std::string& AName, const std::string& APassword);
  bool CheckTeacher(const std::string& AName, const std::string& APassword);
  // The stored hash of a teacher, nothing for an unknown name.
  std::optional<std::string> TeacherHash(const std::string& AName);
  // Teacher names in order.
  std::vector<std::string> Teachers();
  // False when there was no such teacher.
  bool RemoveTeacher(const std::string& AName);
  // Argon2id with the cost every stored password has; slow on purpose. Thread-safe.
  static std::string HashPassword(const std::string& APassword);
  static bool VerifyPassword(const std::string& AHash, const std::string& APassword);

  int64_t AddQuestion(const std::string& ADocID, const std::string& AUserID);
  void TakeQuestion(int64_t AQuestionID, const std::string& ATakerUserID);
  void EndQuestion(int64_t AQuestionID);
  // Questions not ended, oldest first.
  std::vector<TQuestionRow> OpenQuestions();
  // At most ACount questions not ended, newest first, older than ABefore (0: from the newest).
  std::vector<TQuestionRow> OpenQuestionsPage(int64_t ABefore, int ACount);
  // Ends every open question but those filed for an answer by e-mail; returns how many.
  int EndQuestionsWithoutEMail();
  bool HasEMailInquiry(const std::string& ADocID);
  // Ends the open questions of a document; returns how many.
  int EndQuestionsOf(const std::string& ADocID);
  // Deletes questions ended more than ADays days ago, with their chat lines; returns how many.
  int PurgeEndedBefore(int ADays);

  void AddChat(int64_t AQuestionID, const TChatRow& ARow);
  std::vector<TChatRow> ChatHistory(const std::string& ADocID);

  void AddEMailInquiry(const std::string& AEMail, const std::string& ADocID, const std::string& AUserID);
  void DeleteEMailInquiry(const std::string& ADocID);
  int EMailInquiryCount();

  // Whether commits also copy the log back into the database now and then (on by default). The
  // server turns it off on its busy connection and checkpoints from a worker instead, so that the
  // checkpoint's disk syncs never hold up the delivery of messages.
  void SetAutoCheckpoint(bool AValue);
  // One transaction around several writes: a commit costs as much as the writes it carries.
  void Begin();
  void Commit();
  void Checkpoint();

 private:
  void Exec(const char* ASql);
  bool HasColumn(const char* ATable, const char* AColumn);

  sqlite3* FDb = nullptr;
};

}  // namespace callcenter
