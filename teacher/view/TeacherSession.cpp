#include "TeacherSession.h"

#include <QMetaObject>

namespace teacher {

TTeacherSession::TTeacherSession(QObject* AParent) : QObject(AParent) {
  // The client's events fire on its I/O thread; the queued calls die with this object.
  FClient.OnMessage = [this](const wire::TTextMessage& AMessage) {
    // The server numbers the connection first; the login follows at once.
    if (AMessage.Type == wire::TTextPacket::ptConnectionID) {
      std::lock_guard lock(FLoginLock);
      FClient.sp_LoginTeacher(FUser, FPassword);
    }
    QMetaObject::invokeMethod(this, [this, AMessage] { emit Message(AMessage); }, Qt::QueuedConnection);
  };
  FClient.OnSocketIsNotConnected = [this] {
    QMetaObject::invokeMethod(this, [this] { emit ConnectFailed(); }, Qt::QueuedConnection);
  };
  FClient.OnSocketDisconnected = [this] {
    QMetaObject::invokeMethod(this, [this] { emit ConnectionLost(); }, Qt::QueuedConnection);
  };
}

TTeacherSession::~TTeacherSession() { FClient.Terminate(); }

void TTeacherSession::LogIn(const std::string& AHost, int APort, const std::string& AUser, const std::string& APassword) {
  {
    std::lock_guard lock(FLoginLock);
    FUser = AUser;
    FPassword = APassword;
  }
  FClient.Connect(AHost, APort);
}

void TTeacherSession::LogOut() { FClient.Disconnect(); }

}  // namespace teacher
