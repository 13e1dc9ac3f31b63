/*
 * Runs AskEndpoint against a local test server started with kKey, checking good replies, text that
 * must survive JSON escaping both ways, and each staged failure. It also checks a refused port, a
 * key holding a line break and a path the server does not serve. Every failure must be an
 * EQnaError whose message names the cause and never contains the key.
 */
#include "qna/Endpoint.h"

#include <gtest/gtest.h>

#include "LocalServer.h"

using namespace qna;

namespace {

const char* const kKey = "0d4c7a4e-5b1f-4f0e-9a43-6c2f1e7d8b90";

std::string EndpointOf(const foundation::TLocalServer& AServer) {
  return AServer.Base() + "/qnamaker/knowledgebases/kb-1/generateAnswer";
}

}  // namespace

TEST(Endpoint, AnswersAndFailures) {
  // A port of 0 means the server did not start, and the remaining checks would be meaningless.
  foundation::TLocalServer server(QNA_TEST_SERVER, {kKey});
  ASSERT_NE(server.Port(), 0) << "the test endpoint did not start";
  struct {
    const char* description;
    const char* key;
    const char* question;
    const char* answer;  // nullptr: the call must throw, with this text in its message
    const char* error;
  } cases[] = {
      {"the first answer of a good reply", kKey, "How do I connect the board?", "echo: How do I connect the board?", nullptr},
      {"Korean, quotes, backslashes and a line break survive the JSON both ways", kKey,
       "보드를 \"연결\"하려면\\n?\n끝", "echo: 보드를 \"연결\"하려면\\n?\n끝", nullptr},
      {"an empty answer list is no answer, not a failure", kKey, "no answers", "", nullptr},
      {"a wrong key is refused by the endpoint", "wrong-key", "hello", nullptr, "401"},
      {"an empty key is refused as well", "", "hello", nullptr, "401"},
      {"a reply that is cut off", kKey, "malformed", nullptr, "no JSON"},
      {"an answer that is no text", kKey, "not a text", nullptr, "no \"answer\" text"},
      {"a server fault", kKey, "server fault", nullptr, "500"},
  };
  // Each case runs under its description, so a failing expectation names the case it came from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.answer) {
      EXPECT_EQ(AskEndpoint(EndpointOf(server), c.key, c.question), c.answer);
      continue;
    }
    try {
      AskEndpoint(EndpointOf(server), c.key, c.question);
      // Reached only when the call returned, which a failure case must not do.
      ADD_FAILURE() << "no error";
    } catch (const EQnaError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      // Checked on every failure, also those that sent the right key, since an error text could
      // echo the request.
      EXPECT_EQ(std::string(error.what()).find(kKey), std::string::npos) << "the key is in the message";
    }
  }
}

TEST(Endpoint, UnreachableOrUnsafe) {
  // ClosedPort gives a local port that nothing listens on, so the connection is refused and no
  // HTTP status exists.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(foundation::ClosedPort()) + "/qnamaker/knowledgebases/kb/generateAnswer";
  EXPECT_THROW(AskEndpoint(refused, kKey, "hello"), EQnaError) << "a refused port";

  foundation::TLocalServer server(QNA_TEST_SERVER, {kKey});
  ASSERT_NE(server.Port(), 0);
  EXPECT_THROW(AskEndpoint(EndpointOf(server), std::string(kKey) + "\r\nX-Extra: 1", "hello"), EQnaError)
      << "a key with a line break would add a header line of its own";
  // A path the test server does not serve answers 404, which must throw like the other HTTP
  // errors.
  EXPECT_THROW(AskEndpoint(server.Base() + "/elsewhere", kKey, "hello"), EQnaError) << "a 404";
}
