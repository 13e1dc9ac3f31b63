#pragma once

// The teacher's connection to the call center for the windows: it logs in once the server has
// numbered the connection and hands every message of the server to the main thread.
// Threading: lives on the main thread; its signals are emitted there.

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <string>

#include <foundation/JsonData.h>
#include <velotap/text/TextClient.h>

namespace teacher {

class TTeacherSession : public QObject {
  Q_OBJECT
 public:
  // The teacher's chat colour, blue (0x00BBGGRR).
  static constexpr int32_t kTeacherColor = 0x00C00000;

  explicit TTeacherSession(QObject* AParent = nullptr);
  ~TTeacherSession() override;

  void LogIn(const std::string& AHost, int APort, const std::string& AUser, const std::string& APassword);
  void LogOut();
  // The connection number the server gave us; 0 before.
  int32_t MyID() const { return FClient.ConnectionID(); }
  velotap::TTextClient& Client() { return FClient; }

 signals:
  // A message of the server, decoded.
  void Message(const wire::TTextMessage& AMessage);
  void ConnectFailed();
  void ConnectionLost();

 private:
  std::mutex FLoginLock;  // guards FUser and FPassword, read on the client's I/O thread
  std::string FUser;
  std::string FPassword;
  velotap::TTextClient FClient;
};

}  // namespace teacher
