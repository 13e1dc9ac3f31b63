#pragma once

// velotap's options, kept in the ini file named after the program (its path with the extension
// replaced by "ini", or ".ini" appended when the file name has none). Every access reads or writes
// the file; nothing is cached, so a second window or a restart sees the change at once.
// Threading: any thread (each access is one ini read or write).

#include <string>

namespace velotap {

class TOption {
 public:
  explicit TOption(std::string AIniFileName);
  // The one instance, on the program's own ini file.
  static TOption& Obj();
  // The ini file of a program file: "a/b.exe" -> "a/b.ini", "a.d/velotap" -> "a.d/velotap.ini".
  static std::string IniFileNameOf(const std::string& AProgramFileName);

  // A chat line from someone else plays a sound ([Sound] Alarm = 1).
  bool UseSound() const;
  void SetUseSound(bool AValue);
  // Point size of the chat logs and the input box; never below 8.
  int ChatFontSize() const;
  void SetChatFontSize(int AValue);
  int Version() const;
  // The call-center text server ([Server] Host, Port), and the remote-control relay ([Remote] Host,
  // Port): the computer's settings file wins over the program's (foundation/SiteSettings.h).
  std::string ServerHost() const;
  int ServerPort() const;
  std::string RemoteHost() const;
  int RemotePort() const;

  const std::string& IniFileName() const { return FIniFileName; }

 private:
  std::string FIniFileName;
};

}  // namespace velotap
