#pragma once

/* The question-answer library's C interface, as OrvexCode calls it.
 *
 * The URL chooses the source of the answer:
 * - "http://..." or "https://...": a generateAnswer endpoint. The question is POSTed as
 *   {"question": ...} with the header "Authorization: EndpointKey <key>"; the answer is
 *   answers[0].answer of the JSON reply.
 * - "file:///path/faq.json": a question/answer file answered offline by the best word match (see
 *   qna/Faq.h for its format); the key is not used.
 * Texts are UTF-8 and end with a zero byte.
 *
 * Memory: the returned text belongs to the library. It stays valid until the next qna_maker_ask
 * on the same thread, or until that thread ends; the caller never frees it. The result is never
 * NULL: any failure (no answer, a refused connection, an HTTP error such as 401 for a wrong key, a
 * reply that is no JSON, an unknown URL scheme, NULL arguments) gives the empty text, and the
 * reason goes to the trace. The key never appears in the trace.
 *
 * Threading: both functions may be called from any thread, also at the same time; a call blocks
 * its caller for the length of the network request (at most about 30 seconds).
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Prepares the HTTP client once per process; later calls do nothing. qna_maker_ask calls it
 * itself when nobody has. */
void qna_maker_init(void);

const char* qna_maker_ask(const char* url, const char* key, const char* question);

#ifdef __cplusplus
}
#endif
