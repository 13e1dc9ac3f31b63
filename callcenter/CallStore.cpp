/*
 * Keeps the call center's teachers, questions, chat lines and e-mail inquiries in one SQLite
 * connection, using libsodium for password hashes. The constructor opens the file, switches to
 * WAL, creates any missing tables and adds the missing column. Every later call prepares a
 * TStatement, binds its parameters in order, steps it and lets it finalise at scope end. A
 * question moves from 'waiting' to 'taken' to 'ended', and only ended questions are purged,
 * together with their chat lines, in one transaction.
 */
#include "CallStore.h"

#include <sodium.h>
#include <sqlite3.h>

namespace callcenter {

namespace {

// A prepared statement that binds in order and finalises itself.
class TStatement {
 public:
  // A failed prepare throws from the constructor, so the destructor never runs for that object.
  TStatement(sqlite3* ADb, const char* ASql) : FDb(ADb) {
    if (sqlite3_prepare_v2(ADb, ASql, -1, &FStmt, nullptr) != SQLITE_OK)
      throw EStoreError(std::string("prepare: ") + sqlite3_errmsg(ADb));
  }
  ~TStatement() { sqlite3_finalize(FStmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // FIndex is pre-incremented because SQLite numbers parameters from 1. SQLITE_TRANSIENT makes
  // SQLite copy the bytes, so a temporary such as the result of HashPassword can be bound. Passing
  // the size keeps embedded NUL bytes.
  TStatement& Bind(const std::string& AValue) {
    sqlite3_bind_text(FStmt, ++FIndex, AValue.data(), int(AValue.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& Bind(int64_t AValue) {
    sqlite3_bind_int64(FStmt, ++FIndex, AValue);
    return *this;
  }
  // True while rows come.
  bool Step() {
    // SQLITE_DONE ends the rows. Any other code throws, including a lock still held after the busy
    // timeout.
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw EStoreError(std::string("step: ") + sqlite3_errmsg(FDb));
    return false;
  }
  std::string Text(int AColumn) {
    const auto* text = sqlite3_column_text(FStmt, AColumn);
    // A NULL column gives an empty string. The byte count is read after the text so it matches
    // that text's length.
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(FStmt, AColumn)))
                : std::string();
  }
  // A NULL column reads as 0.
  int64_t Int(int AColumn) { return sqlite3_column_int64(FStmt, AColumn); }

 private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  // Counts the binds made so far. A statement is never reset, so each TStatement serves one
  // execution.
  int FIndex = 0;
};

}  // namespace

TCallStore::TCallStore(const std::string& AFileName) {
  // libsodium needs this before pwhash. A result of 1 only means it was already started.
  if (sodium_init() < 0) throw EStoreError("libsodium could not start");
  if (sqlite3_open(AFileName.c_str(), &FDb) != SQLITE_OK) {
    // sqlite3_open can return a handle even when it fails, so the message is read before the
    // handle is closed. A null handle means the handle could not be allocated.
    const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EStoreError("open " + AFileName + ": " + message);
  }
  // Waits up to 5 s for locks held by another connection to the same file before a step reports
  // busy.
  sqlite3_busy_timeout(FDb, 5000);
  Exec("PRAGMA journal_mode=WAL");
  // A chat line counts once it is written: with WAL, NORMAL still survives a crash of the program.
  Exec("PRAGMA synchronous=NORMAL");
  Exec("CREATE TABLE IF NOT EXISTS teachers (name TEXT PRIMARY KEY, hash TEXT NOT NULL)");
  // taker_user_id is empty until TakeQuestion sets it. created holds UTC text from
  // CURRENT_TIMESTAMP.
  Exec("CREATE TABLE IF NOT EXISTS questions (id INTEGER PRIMARY KEY, doc_id TEXT NOT NULL, user_id TEXT NOT NULL,"
       " status TEXT NOT NULL, taker_user_id TEXT NOT NULL DEFAULT '', created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
  Exec("CREATE INDEX IF NOT EXISTS questions_doc ON questions (doc_id)");
  // Databases made before questions were purged lack the time a question ended.
  if (!HasColumn("questions", "ended")) Exec("ALTER TABLE questions ADD COLUMN ended TEXT");
  Exec("CREATE TABLE IF NOT EXISTS chat (id INTEGER PRIMARY KEY, question_id INTEGER NOT NULL, user_id TEXT NOT NULL,"
       " time TEXT NOT NULL, msg TEXT NOT NULL, color INTEGER NOT NULL)");
  Exec("CREATE INDEX IF NOT EXISTS chat_question ON chat (question_id)");
  Exec("CREATE TABLE IF NOT EXISTS email_inquiries (id INTEGER PRIMARY KEY, email TEXT NOT NULL, doc_id TEXT NOT NULL,"
       " user_id TEXT NOT NULL, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
}

TCallStore::~TCallStore() { sqlite3_close(FDb); }

// For SQL with no parameters and no rows wanted. SQLite allocates the error text, so it is copied
// and then freed with sqlite3_free.
void TCallStore::Exec(const char* ASql) {
  char* error = nullptr;
  if (sqlite3_exec(FDb, ASql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw EStoreError(message);
  }
}

// table_info returns one row per column, with the name in column 1. ATable is pasted into the SQL
// text, so it must be a plain table name.
bool TCallStore::HasColumn(const char* ATable, const char* AColumn) {
  TStatement query(FDb, (std::string("PRAGMA table_info(") + ATable + ")").c_str());
  while (query.Step())
    if (query.Text(1) == AColumn) return true;
  return false;
}

// Static, so sodium_init is repeated here: the method can run without any store object. The
// resulting string carries the algorithm, salt and cost, so verification needs nothing else.
std::string TCallStore::HashPassword(const std::string& APassword) {
  if (sodium_init() < 0) throw EStoreError("libsodium could not start");
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, APassword.data(), APassword.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw EStoreError("password hashing ran out of memory");
  return hash;
}

// The cost is read back from the hash string. A wrong password and a malformed hash both give
// false.
bool TCallStore::VerifyPassword(const std::string& AHash, const std::string& APassword) {
  return crypto_pwhash_str_verify(AHash.c_str(), APassword.data(), APassword.size()) == 0;
}

void TCallStore::SetTeacher(const std::string& AName, const std::string& APassword) {
  // The upsert keeps one row per name, which is the primary key.
  TStatement(FDb, "INSERT INTO teachers (name, hash) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET hash = excluded.hash")
      .Bind(AName)
      .Bind(HashPassword(APassword))
      .Step();
}

bool TCallStore::CheckTeacher(const std::string& AName, const std::string& APassword) {
  // An unknown name gives false without any hashing.
  const auto hash = TeacherHash(AName);
  return hash && VerifyPassword(*hash, APassword);
}

std::optional<std::string> TCallStore::TeacherHash(const std::string& AName) {
  TStatement query(FDb, "SELECT hash FROM teachers WHERE name = ?");
  query.Bind(AName);
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

std::vector<std::string> TCallStore::Teachers() {
  std::vector<std::string> names;
  TStatement query(FDb, "SELECT name FROM teachers ORDER BY name");
  while (query.Step()) names.push_back(query.Text(0));
  return names;
}

bool TCallStore::RemoveTeacher(const std::string& AName) {
  TStatement(FDb, "DELETE FROM teachers WHERE name = ?").Bind(AName).Step();
  // Counts the rows removed by the last statement on this connection: 0 or 1, because name is the
  // key.
  return sqlite3_changes(FDb) > 0;
}

int64_t TCallStore::AddQuestion(const std::string& ADocID, const std::string& AUserID) {
  TStatement(FDb, "INSERT INTO questions (doc_id, user_id, status) VALUES (?, ?, 'waiting')").Bind(ADocID).Bind(AUserID).Step();
  // id is an INTEGER PRIMARY KEY, so the last inserted rowid is the new question's id.
  return sqlite3_last_insert_rowid(FDb);
}

// Sets the row whatever its current status. An unknown id changes nothing and reports nothing.
void TCallStore::TakeQuestion(int64_t AQuestionID, const std::string& ATakerUserID) {
  TStatement(FDb, "UPDATE questions SET status = 'taken', taker_user_id = ? WHERE id = ?")
      .Bind(ATakerUserID)
      .Bind(AQuestionID)
      .Step();
}

void TCallStore::EndQuestion(int64_t AQuestionID) {
  // The status test keeps the first ended time when a question is ended twice.
  TStatement(FDb, "UPDATE questions SET status = 'ended', ended = CURRENT_TIMESTAMP WHERE id = ? AND status <> 'ended'")
      .Bind(AQuestionID)
      .Step();
}

std::vector<TQuestionRow> TCallStore::OpenQuestionsPage(int64_t ABefore, int ACount) {
  std::vector<TQuestionRow> rows;
  // Each ? is its own parameter, so ABefore is bound twice. 0 turns the bound off. For example,
  // ABefore 0 and ACount 20 give the 20 newest open questions; passing the smallest id received,
  // say 81, then gives those below 81.
  TStatement query(FDb,
                   "SELECT id, doc_id, user_id, status, taker_user_id FROM questions WHERE status <> 'ended'"
                   " AND (? = 0 OR id < ?) ORDER BY id DESC LIMIT ?");
  query.Bind(ABefore).Bind(ABefore).Bind(int64_t(ACount));
  while (query.Step()) rows.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4)});
  return rows;
}

int TCallStore::EndQuestionsWithoutEMail() {
  // Questions whose document has an e-mail inquiry stay open. The count covers only this UPDATE.
  Exec("UPDATE questions SET status = 'ended', ended = CURRENT_TIMESTAMP WHERE status <> 'ended'"
       " AND doc_id NOT IN (SELECT doc_id FROM email_inquiries)");
  return sqlite3_changes(FDb);
}

int TCallStore::EndQuestionsOf(const std::string& ADocID) {
  TStatement(FDb, "UPDATE questions SET status = 'ended', ended = CURRENT_TIMESTAMP WHERE doc_id = ? AND status <> 'ended'")
      .Bind(ADocID)
      .Step();
  return sqlite3_changes(FDb);
}

bool TCallStore::HasEMailInquiry(const std::string& ADocID) {
  TStatement query(FDb, "SELECT 1 FROM email_inquiries WHERE doc_id = ? LIMIT 1");
  query.Bind(ADocID);
  return query.Step();
}

int TCallStore::PurgeEndedBefore(int ADays) {
  // 0 or less purges nothing, which matches the setting where 0 keeps everything.
  if (ADays <= 0) return 0;
  // For example, ADays 30 gives "-30 days", so datetime('now', '-30 days'). Both sides are UTC
  // 'YYYY-MM-DD HH:MM:SS' text, so string order is time order.
  const std::string age = "-" + std::to_string(ADays) + " days";
  Begin();
  try {
    // A question ended before the time of its ending was kept counts from when it was asked.
    TStatement(FDb,
               "DELETE FROM chat WHERE question_id IN (SELECT id FROM questions WHERE status = 'ended'"
               " AND COALESCE(ended, created) < datetime('now', ?))")
        .Bind(age)
        .Step();
    TStatement(FDb, "DELETE FROM questions WHERE status = 'ended' AND COALESCE(ended, created) < datetime('now', ?)")
        .Bind(age)
        .Step();
    // Read right after the questions DELETE and before Commit, so it counts questions, not chat
    // lines.
    const int purged = sqlite3_changes(FDb);
    Commit();
    return purged;
  } catch (...) {
    // Undoes the chat deletion when the question deletion or the commit fails.
    Exec("ROLLBACK");
    throw;
  }
}

std::vector<TQuestionRow> TCallStore::OpenQuestions() {
  std::vector<TQuestionRow> rows;
  // ids only grow, so id order is the order in which questions were asked.
  TStatement query(FDb, "SELECT id, doc_id, user_id, status, taker_user_id FROM questions WHERE status <> 'ended' ORDER BY id");
  while (query.Step()) rows.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4)});
  return rows;
}

void TCallStore::AddChat(int64_t AQuestionID, const TChatRow& ARow) {
  TStatement(FDb, "INSERT INTO chat (question_id, user_id, time, msg, color) VALUES (?, ?, ?, ?, ?)")
      .Bind(AQuestionID)
      .Bind(ARow.UserID)
      .Bind(ARow.Time)
      .Bind(ARow.Msg)
      .Bind(int64_t(ARow.Color))
      .Step();
}

std::vector<TChatRow> TCallStore::ChatHistory(const std::string& ADocID) {
  std::vector<TChatRow> rows;
  // Covers every question of the document, including ended ones not yet purged, in the order the
  // lines were written.
  TStatement query(FDb,
                   "SELECT chat.user_id, chat.time, chat.msg, chat.color FROM chat JOIN questions ON"
                   " questions.id = chat.question_id WHERE questions.doc_id = ? ORDER BY chat.id");
  query.Bind(ADocID);
  while (query.Step()) rows.push_back({query.Text(0), query.Text(1), query.Text(2), int32_t(query.Int(3))});
  return rows;
}

void TCallStore::AddEMailInquiry(const std::string& AEMail, const std::string& ADocID, const std::string& AUserID) {
  TStatement(FDb, "INSERT INTO email_inquiries (email, doc_id, user_id) VALUES (?, ?, ?)")
      .Bind(AEMail)
      .Bind(ADocID)
      .Bind(AUserID)
      .Step();
}

void TCallStore::DeleteEMailInquiry(const std::string& ADocID) {
  // Removes every inquiry of the document, which reopens its questions to
  // EndQuestionsWithoutEMail.
  TStatement(FDb, "DELETE FROM email_inquiries WHERE doc_id = ?").Bind(ADocID).Step();
}

// 1000 pages is SQLite's default. 0 turns the automatic checkpoint off.
void TCallStore::SetAutoCheckpoint(bool AValue) { Exec(AValue ? "PRAGMA wal_autocheckpoint=1000" : "PRAGMA wal_autocheckpoint=0"); }

// A BEGIN while a transaction is already open fails, and Exec throws.
void TCallStore::Begin() { Exec("BEGIN"); }

void TCallStore::Commit() { Exec("COMMIT"); }

// PASSIVE copies what it can without waiting on readers or writers.
void TCallStore::Checkpoint() { Exec("PRAGMA wal_checkpoint(PASSIVE)"); }

int TCallStore::EMailInquiryCount() {
  TStatement query(FDb, "SELECT COUNT(*) FROM email_inquiries");
  // COUNT(*) always yields one row, so the step result is not checked.
  query.Step();
  return int(query.Int(0));
}

}  // namespace callcenter
