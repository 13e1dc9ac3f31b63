// The teacher's console: logs in to the call center as a teacher and serves the student questions
// from the command line. The password is the first line of standard input; every further line is a
// command:
//   list                       the newest open questions (UserIn lines between UserListStart and
//                              UserListEnd, whose "more" is 1 when older ones remain)
//   list more                  the next page of older questions
//   take STUDENT_ID            take the question of that connection
//   chat STUDENT_ID TEXT       say TEXT (the rest of the line) to that student
//   remote STUDENT_ID          ask for remote control
//   end STUDENT_ID             end the conversation
//   history DOC_ID             the stored chat of a question
//   answered DOC_ID            the question filed for an e-mail answer has been answered: it ends
//   notice TEXT                a notice to the own students
//   fetch DOC_ID FOLDER        download the question's documents from the store into FOLDER
//                              (a "fetched NAME SIZE" line for each, then "fetch-done COUNT")
//   quit
// Every message from the server is printed as one line: its code, a blank and its JSON text.

#include <atomic>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include <teacher/QuestionDocuments.h>
#include <velotap/text/TextClient.h>

namespace {

std::mutex OutputLock;  // guards standard output between the I/O thread and the main thread

void Print(const std::string& ALine) {
  std::lock_guard lock(OutputLock);
  std::cout << ALine << std::endl;
}

int Usage() {
  std::cerr << "usage: teacher --user NAME [--host HOST] [--port PORT]   (password, then commands on standard input)\n";
  return 2;
}

// The teacher's chat colour: blue (0x00BBGGRR).
constexpr int32_t kTeacherColor = 0x00C00000;

void Fetch(const std::string& ADocID, const std::string& AFolder) {
  if (ADocID.empty() || AFolder.empty() || !teacher::TQuestionDocuments::IsPlainName(ADocID)) {
    Print("fetch-error usage: fetch DOC_ID FOLDER");
    return;
  }
  teacher::TQuestionDocuments documents;
  documents.OnFetched = [](const teacher::TFetchedDocument& ADocument) {
    Print("fetched " + ADocument.Name + " " + std::to_string(ADocument.Size));
  };
  documents.OnFailed = [](const std::string& AName, int32_t AResult) {
    Print("fetch-error " + AName + " " + std::to_string(AResult));
  };
  try {
    Print("fetch-done " + std::to_string(documents.Fetch(ADocID, AFolder).size()));
  } catch (const std::exception& e) {
    Print(std::string("fetch-error ") + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", user;
  int port = 41000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--host" && i + 1 < argc) {
      host = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      try {
        port = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return Usage();
      }
    } else if (arg == "--user" && i + 1 < argc) {
      user = argv[++i];
    } else {
      return Usage();
    }
  }
  if (user.empty()) return Usage();
  std::string password;
  if (!std::getline(std::cin, password)) return Usage();

  velotap::TTextClient client;
  // Where the last page of the question list ended, 0 when nothing older remains (I/O thread
  // writes, main thread reads).
  std::atomic<int64_t> listEnd{0};
  client.OnSocketConnected = [] { Print("connected"); };
  client.OnSocketDisconnected = [] { Print("disconnected"); };
  client.OnSocketIsNotConnected = [] { Print("not-connected"); };
  client.OnMessage = [&](const wire::TTextMessage& AMessage) {
    // The server numbers the connection first; the login follows at once.
    if (AMessage.Type == wire::TTextPacket::ptConnectionID) client.sp_LoginTeacher(user, password);
    if (AMessage.Type == wire::TTextPacket::ptUserListEnd) {
      const auto& page = AMessage.As<wire::TListPage>();
      listEnd = page.More ? page.Before : 0;
    }
    Print(wire::TextPacketName(uint8_t(AMessage.Type)) + " " + AMessage.Json.Text());
  };
  client.Connect(host, port);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    auto number = [&]() -> int32_t {
      std::istringstream in(rest);
      int32_t value = 0;
      in >> value;
      std::getline(in >> std::ws, rest);
      return value;
    };
    if (command == "list" && rest == "more") {
      if (listEnd.load() > 0)
        client.sp_AskUserList(listEnd.load());
      else
        Print("error no older questions: the last page had them all");
    } else if (command == "list") {
      client.sp_AskUserList();
    } else if (command == "take") {
      client.sp_TakeQuestion(number());
    } else if (command == "chat") {
      const int32_t to = number();
      client.sp_Chat(to, rest, kTeacherColor);
    } else if (command == "remote") {
      client.sp_AskRemote(number());
    } else if (command == "end") {
      client.sp_EndQuestion(number());
    } else if (command == "answered") {
      client.sp_DeleteEMailInquiry(rest);
    } else if (command == "history") {
      client.sp_AskChatHistory(rest);
    } else if (command == "notice") {
      client.sp_Notice(rest);
    } else if (command == "fetch") {
      std::istringstream in(rest);
      std::string docID, folder;
      in >> docID;
      std::getline(in >> std::ws, folder);
      Fetch(docID, folder);
    } else if (command == "quit") {
      break;
    } else if (!command.empty()) {
      Print("error unknown command: " + command);
    }
  }
  client.Terminate();
  return 0;
}
