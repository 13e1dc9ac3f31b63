#pragma once

// What the terminal frame's tests need besides the frame: a board link that records what the frame
// writes and hands out output the test queues (telling the frame, when the test pushes it), a listener for the addresses it asks to load, and
// typing that reaches the input line as a user's keys and input method do.
// Threading: the test's main thread.

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BusObserver.h"
#include "foundation/Dispatcher.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/terminal/TerminalLink.h"

namespace shell::testing {

class TRecordingLink {
 public:
  bool IsConnected = true;
  std::vector<std::string> Ports;
  // Every call that reaches the board, in order: "Write:", "WriteLn:", "Stop", "Connect:".
  std::vector<std::string> Calls;
  std::deque<std::string> Output;
  // The times the frame took output that was there.
  int Takes = 0;

  // Queues AText and tells the frame, as the serial link does when the board prints.
  void Push(const std::string& AText) {
    Output.push_back(AText);
    if (Notice) Notice();
  }

  TTerminalLink Link() {
    TTerminalLink link;
    link.Connected = [this] { return IsConnected; };
    link.GetText = [this] {
      if (Output.empty()) return std::string();
      std::string text;
      for (; !Output.empty(); Output.pop_front()) text += Output.front();
      ++Takes;
      return text;
    };
    link.WatchText = [this](std::function<void()> ANotice) { Notice = std::move(ANotice); };
    link.Write = [this](const std::string& AText) { Calls.push_back("Write:" + AText); };
    link.WriteLn = [this](const std::string& AText) { Calls.push_back("WriteLn:" + AText); };
    link.Stop = [this] { Calls.push_back("Stop"); };
    link.Connect = [this](const std::string& AText) { Calls.push_back("Connect:" + AText); };
    link.PortList = [this] { return Ports; };
    return link;
  }

 private:
  std::function<void()> Notice;
};

class TLoadURLRecorder : public foundation::TBusObserver {
 public:
  TLoadURLRecorder() { core::TCore::Obj().View().Add(this); }
  ~TLoadURLRecorder() override { core::TCore::Obj().View().Remove(this); }
  void rp_LoadURL(foundation::TJsonData& AMessage) { URLs.push_back(AMessage.GetValues("URL")); }
  static const foundation::THandlerTable& HandlerTable() {
    static const auto table =
        foundation::THandlerTable::Of<TLoadURLRecorder>(nullptr, {{"rp_LoadURL", &TLoadURLRecorder::rp_LoadURL}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
  std::vector<std::string> URLs;
};

// Types AText into AWidget: printable ASCII as keys, and every other run of text as a Korean input
// method commits it (the key tables of the test library know ASCII only).
inline void TypeText(QWidget* AWidget, const QString& AText) {
  QString composed;
  const auto commit = [&] {
    if (composed.isEmpty()) return;
    QInputMethodEvent event;
    event.setCommitString(composed);
    QApplication::sendEvent(AWidget, &event);
    composed.clear();
  };
  for (const QChar character : AText) {
    if (character.unicode() >= 0x20 && character.unicode() < 0x7f) {
      commit();
      QTest::keyClick(AWidget, character.toLatin1());
    } else {
      composed += character;
    }
  }
  commit();
}

// Delivers what was posted on the bus so far.
inline void DeliverPosted() { foundation::TDispatcher::Current()->ProcessPending(); }

}  // namespace shell::testing
