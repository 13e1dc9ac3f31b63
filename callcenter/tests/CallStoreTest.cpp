/*
 * Checks that TCallStore keeps teacher passwords only as argon2id hashes, with a new password
 * replacing the old one and matching being exact, that questions, their chat, and e-mail inquiries
 * are read back after the store is opened again, and that a path it cannot open raises
 * EStoreError.
 */
#include <callcenter/CallStore.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <TempFolder.h>

namespace callcenter {
namespace {

TEST(CallStore, TeacherPasswordsAreHashedAndChecked) {
  foundation::TTempFolder folder;
  {
    TCallStore store(folder / "db");
    store.SetTeacher("kim", "first");
    store.SetTeacher("kim", "second");
    EXPECT_FALSE(store.CheckTeacher("kim", "first")) << "a new password replaces the old one";
    EXPECT_TRUE(store.CheckTeacher("kim", "second"));
    EXPECT_FALSE(store.CheckTeacher("kim", "Second"));
    EXPECT_FALSE(store.CheckTeacher("lee", "second"));
    EXPECT_FALSE(store.CheckTeacher("kim", ""));
  }
  // Both the database file and its -wal file are scanned, so the clear password is looked for
  // wherever the written bytes may sit.
  std::ifstream file(folder / "db", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::ifstream wal(folder / "db-wal", std::ios::binary);
  bytes << wal.rdbuf();
  EXPECT_EQ(bytes.str().find("second"), std::string::npos) << "no password in clear";
  EXPECT_NE(bytes.str().find("$argon2id$"), std::string::npos);
}

TEST(CallStore, QuestionsChatAndInquiriesSurviveReopening) {
  foundation::TTempFolder folder;
  // Declared outside the scope so that the second question's id outlives the first store.
  int64_t ended = 0;
  {
    TCallStore store(folder / "db");
    const int64_t id = store.AddQuestion("doc-1", "s1");
    ended = store.AddQuestion("doc-2", "s2");
    store.TakeQuestion(id, "kim");
    // Non-ASCII text with embedded quotes must come back byte for byte.
    store.AddChat(id, {"s1", "10:00", "첫 줄 \"q\"", 5});
    store.AddChat(ended, {"s2", "10:01", "other question", 0});
    // A negative color must come back unchanged.
    store.AddChat(id, {"kim", "10:02", "second", -16777208});
    store.EndQuestion(ended);
    store.AddEMailInquiry("offline", "doc-3", "s3");
    store.AddEMailInquiry("offline", "doc-4", "s4");
    store.DeleteEMailInquiry("doc-3");
  }
  // A fresh store sees only what the first one persisted.
  TCallStore store(folder / "db");
  const auto open = store.OpenQuestions();
  // The ended question drops out of the open ones; the taken one stays, with its taker.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].DocID, "doc-1");
  EXPECT_EQ(open[0].Status, "taken");
  EXPECT_EQ(open[0].TakerUserID, "kim");
  const auto chat = store.ChatHistory("doc-1");
  ASSERT_EQ(chat.size(), 2u);
  EXPECT_EQ(chat[0].Msg, "첫 줄 \"q\"");
  EXPECT_EQ(chat[1].Color, -16777208);
  // Two inquiries added and one deleted leave one.
  EXPECT_EQ(store.EMailInquiryCount(), 1);
}

TEST(CallStore, AnUnopenableFileIsAnError) {
  EXPECT_THROW(TCallStore("/nonexistent-folder/sub/db"), EStoreError);
}

}  // namespace
}  // namespace callcenter
