#include "SingleInstance.h"

#include <QLocalSocket>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/Trace.h"

namespace shell {

namespace {

constexpr int kKnockTimeoutMs = 500;
const char kKnock[] = "front\n";

}  // namespace

TSingleInstance::TSingleInstance(const std::string& AName) : FName(AName), FMutex(AName) {}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
}

std::string TSingleInstance::ServerPath() const {
  // The user id keeps users apart when the runtime folder falls back to the shared temporary folder.
  return foundation::RuntimeFolder() + FName + "-" + std::to_string(::getuid()) + ".socket";
}

void TSingleInstance::Listen(std::function<void()> AOnKnock) {
  if (!IsFirst()) return;
  const QString path = QString::fromStdString(ServerPath());
  // Holding the lock, we own the name: a socket file left there belongs to an ended run.
  QLocalServer::removeServer(path);
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) {
    foundation::Trace("TSingleInstance.Listen - " + FServer->errorString().toStdString());
    return;
  }
  QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(),
                   [server = FServer.get(), OnKnock = std::move(AOnKnock)] {
                     while (QLocalSocket* socket = server->nextPendingConnection()) {
                       QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                       QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, OnKnock] {
                         // Any knock brings the window forward; what it says is not a command.
                         socket->readAll();
                         if (OnKnock) OnKnock();
                       });
                     }
                   });
}

bool TSingleInstance::KnockOnFirst() const {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(ServerPath()));
  if (!socket.waitForConnected(kKnockTimeoutMs)) return false;
  socket.write(kKnock);
  const bool sent = socket.waitForBytesWritten(kKnockTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace shell
