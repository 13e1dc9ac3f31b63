/*
 * Tests the C interface end to end: an endpoint on a local test server, question files named by
 * file URLs, refused inputs, and the per-thread ownership of the returned text. A failure must
 * give the empty text and a trace line starting "qna_maker_ask - ". Neither the right key nor a
 * wrong one may reach the trace.
 */
#include "qna/QnaMaker.h"

#include <gtest/gtest.h>

#include <thread>

#include "LocalServer.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/TextFiles.h"

namespace {

const char* const kKey = "7b1e2f3a-4c5d-4e6f-8a9b-0c1d2e3f4a5b";

}  // namespace

TEST(QnaMaker, AsksAnEndpointAndNeverTracesTheKey) {
  // Called twice: a repeated init must do no harm.
  qna_maker_init();
  qna_maker_init();
  foundation::TLocalServer server(QNA_TEST_SERVER, {kKey});
  ASSERT_NE(server.Port(), 0);
  const std::string url = server.Base() + "/qnamaker/knowledgebases/kb/generateAnswer";
  foundation::TTraceCapture trace;

  EXPECT_STREQ(qna_maker_ask(url.c_str(), kKey, "LED는 몇 번?"), "echo: LED는 몇 번?");
  EXPECT_STREQ(qna_maker_ask(url.c_str(), "a-wrong-key", "hello"), "") << "401 gives the neutral answer";
  EXPECT_STREQ(qna_maker_ask(url.c_str(), kKey, "malformed"), "");

  // Of the three calls the 401 and the malformed reply fail, so exactly two trace lines, one of
  // them naming 401.
  EXPECT_EQ(trace.Matching("qna_maker_ask - ").size(), 2u);
  EXPECT_EQ(trace.Matching("401").size(), 1u);
  EXPECT_TRUE(trace.Matching(kKey).empty()) << "the key reached the trace";
  EXPECT_TRUE(trace.Matching("a-wrong-key").empty()) << "a wrong key reached the trace";
}

TEST(QnaMaker, AnswersFromAQuestionFile) {
  foundation::TTempFolder folder;
  // The blank in the file name forces the URL to carry it as %20.
  const std::string file = folder / "my faq.json";
  foundation::SaveTextToUTF8(file, R"json({"pairs": [{"question": "How do I connect the board?", "answer": "Plug it in."},
                                               {"question": "LED 켜기", "answer": "led.value(1)"}]})json");
  const std::string escaped = "file://" + folder.Path() + "my%20faq.json";
  struct {
    const char* description;
    std::string url;
    const char* question;
    const char* answer;
  } cases[] = {
      {"a percent-escaped path", escaped, "connect my board", "Plug it in."},
      {"the local host named", "file://localhost" + folder.Path() + "my%20faq.json", "LED를 켜려면", "led.value(1)"},
      {"no word in common", escaped, "weather today", ""},
      {"a missing file", "file://" + folder.Path() + "none.json", "connect", ""},
      {"a relative path", "file://my%20faq.json", "connect", ""},
  };
  // A missing file and a relative path both throw inside the library; the interface must turn each
  // into "".
  for (const auto& c : cases) EXPECT_STREQ(qna_maker_ask(c.url.c_str(), "", c.question), c.answer) << c.description;
}

TEST(QnaMaker, RefusesWhatItCannotAsk) {
  foundation::TTraceCapture trace;
  // Each of the three calls fails with one trace line; the ftp message names the address it
  // refused.
  EXPECT_STREQ(qna_maker_ask("ftp://example.org/kb", kKey, "hello"), "");
  // NULL texts become "", and an empty URL matches no known scheme.
  EXPECT_STREQ(qna_maker_ask(nullptr, nullptr, nullptr), "");
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(foundation::ClosedPort()) + "/qnamaker/knowledgebases/kb/generateAnswer";
  EXPECT_STREQ(qna_maker_ask(refused.c_str(), kKey, "hello"), "");
  EXPECT_EQ(trace.Matching("qna_maker_ask - ").size(), 3u);
  EXPECT_EQ(trace.Matching("ftp://example.org/kb").size(), 1u);
}

// The caller reads the answer without freeing it, so each thread keeps its own until its next call.
TEST(QnaMaker, EachThreadOwnsItsAnswer) {
  foundation::TTempFolder folder;
  foundation::SaveTextToUTF8(folder / "faq.json", R"json({"pairs": [{"question": "one", "answer": "first answer"},
                                                                {"question": "two", "answer": "second answer"}]})json");
  const std::string url = "file://" + folder / "faq.json";
  // mine is read only after the other thread has asked, so it shows whether that thread's call
  // touched this thread's answer.
  const char* mine = qna_maker_ask(url.c_str(), "", "one");
  std::string theirs;
  std::thread other([&] {
    const char* answer = qna_maker_ask(url.c_str(), "", "two");
    theirs = answer;
  });
  other.join();
  EXPECT_STREQ(mine, "first answer") << "another thread's call replaced this thread's answer";
  EXPECT_EQ(theirs, "second answer");
}
