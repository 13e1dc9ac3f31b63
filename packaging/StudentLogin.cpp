// A student that logs in to a call center and says how it went, for checking an installed server:
//   packaging_student_login HOST PORT NAME   prints "OkLogin" and ends with 0, or ends with 1 after 10 s

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "velotap/text/TextClient.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: packaging_student_login HOST PORT NAME\n";
    return 2;
  }
  const std::string name = argv[3];
  std::atomic<bool> loggedIn{false};
  velotap::TTextClient client;
  client.OnMessage = [&](const wire::TTextMessage& AMessage) {
    if (AMessage.Type == wire::TTextPacket::ptConnectionID) client.sp_LoginStudent(name, "");
    if (AMessage.Type == wire::TTextPacket::ptOkLogin) loggedIn = true;
    std::cout << AMessage.Json.GetValues("Code") << std::endl;
  };
  client.Connect(argv[1], std::stoi(argv[2]));
  for (int i = 0; i < 100 && !loggedIn; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.Terminate();
  return loggedIn ? 0 : 1;
}
