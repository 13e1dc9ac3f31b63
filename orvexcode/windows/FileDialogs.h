#pragma once

// The open and save dialogs of the secondary windows. A window asks through a replaceable callback,
// so that tests can answer in place of the student; the program answers with Qt's file dialog.
// Filters are written as the window resources give them: "Python|*.py|Text|*.txt|All|*.*".
// Threading: the user-interface thread; the dialog blocks it while it is open.

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace windows {

struct TFileDialogRequest {
  enum class TKind { Open, Save };
  TKind Kind = TKind::Open;
  std::string Filter;      // "Name|patterns|Name|patterns..."
  std::string DefaultExt;  // without the dot; empty for none
};

// The chosen file's full path; nothing when the student cancels.
using TFileDialog = std::function<std::optional<std::string>(QWidget* AParent, const TFileDialogRequest& ARequest)>;

// "Python|*.py|All|*.*" as Qt writes it: "Python (*.py);;All (*)". "*.*" becomes "*", since Qt
// reads it as "names with a dot" and the filter means every file.
QString QtFileFilter(const std::string& AFilter);

// The folder the file dialogs start in: "OrvexCode" in the user's documents folder, made on first
// use (the program folder is no place for a student's files).
std::string StudentFilesFolder();

// Qt's own (non-native) file dialog, modal to AParent, starting in StudentFilesFolder().
std::optional<std::string> RunFileDialog(QWidget* AParent, const TFileDialogRequest& ARequest);

// Asks for one line of text, offering ADefault; nothing when cancelled.
using TTextInput = std::function<std::optional<std::string>(QWidget* AParent, const QString& ATitle, const QString& ALabel,
                                                            const QString& ADefault)>;
std::optional<std::string> RunTextInput(QWidget* AParent, const QString& ATitle, const QString& ALabel,
                                        const QString& ADefault);

}  // namespace windows
