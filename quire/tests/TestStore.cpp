/*
 * Runs the test store as a child node process for the life of each TTestStore, and offers file
 * helpers that the tests share. The constructor learns the store's port from the first line the
 * child prints. The tests treat a port of 0 as a store that did not start. The destructor closes
 * the child's input, then stops the child and waits for it.
 */
#include "TestStore.h"

#include <sys/prctl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quire::test {

TTestStore::TTestStore() {
  // The store makes its listing continuation tokens with DES, which Node's OpenSSL 3 offers only
  // through its legacy provider.
  std::vector<std::string> words = {"node", "--openssl-legacy-provider", QUIRE_TEST_STORE, "--dir", FFolder / "objects", "--bucket", kBucket};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int input[2];
  int output[2];
  if (::pipe(input) != 0) return;
  if (::pipe(output) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    // Gone with the test however it ends: left running, it would keep the runner waiting on its output.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    // The originals are closed after dup2, so the store sees end of input once the parent's write
    // end closes.
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    ::setenv("QUIRE_STORE_ACCESS_KEY", kAccessKeyID, 1);
    ::setenv("QUIRE_STORE_SECRET_KEY", kSecretKey, 1);
    ::execvp("node", argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // The store ends when this end closes, also when the test process dies without cleaning up.
  FInput = input[1];
  FOutput = output[0];
  if (FPid < 0) return;
  std::string line;
  char c;
  while (::read(FOutput, &c, 1) == 1 && c != '\n') line += c;
  // For "listening 12345" the port is 12345; "listening " is ten characters.
  if (line.rfind("listening ", 0) == 0) FPort = std::stoi(line.substr(10));
}

TTestStore::~TTestStore() {
  // Closing the input first lets the store end by itself; SIGTERM and waitpid then make sure it is
  // gone and reaped.
  if (FInput >= 0) ::close(FInput);
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  if (FOutput >= 0) ::close(FOutput);
}

std::string TTestStore::Endpoint() const { return "http://127.0.0.1:" + std::to_string(FPort); }

std::string BinaryContent(size_t ASize, unsigned ASeed) {
  std::string content;
  content.reserve(ASize);
  // The first 256 bytes run from 0 to 255, so every byte value occurs when ASize is at least 256.
  // The seeded rest is the same for the same seed.
  for (size_t i = 0; i < ASize && i < 256; ++i) content += static_cast<char>(i);
  std::mt19937 random(ASeed);
  while (content.size() < ASize) content += static_cast<char>(random() & 0xFF);
  return content;
}

std::string ReadFile(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  // Gives an empty string when the file cannot be opened.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TTestStore::WriteStoreFile(const std::string& AConfigHome) const {
  const std::string folder = AConfigHome + "/orvexit";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/store.ini";
  WriteFile(file, "[Store]\nEndpoint=" + Endpoint() + "\nDocStoreBucket=" + kBucket + "\nDocStoreRegion=" + kRegion +
                      "\nDocStoreAccessKeyID=" + kAccessKeyID + "\nDocStoreSecretKey=" + kSecretKey + "\n");
  // Mode 0600 makes LoadStoreSettings accept the file. The result tells whether chmod succeeded.
  return ::chmod(file.c_str(), 0600) == 0;
}

void WriteFile(const std::string& AFileName, const std::string& AContent) {
  // Truncates an existing file; write failures are not reported.
  std::ofstream(AFileName, std::ios::binary) << AContent;
}

}  // namespace quire::test
