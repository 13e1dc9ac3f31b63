/*
 * Turns the pipe-separated filters of the window resources into Qt's filter syntax, and runs Qt's
 * non-native file dialog and a one-line text input dialog. RunFileDialog starts in
 * StudentFilesFolder(), which makes the documents subfolder when it is needed, and uses
 * QtFileFilter's output, split into single filters, as the dialog's name filters.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace windows {

QString QtFileFilter(const std::string& AFilter) {
  const QStringList parts = QString::fromStdString(AFilter).split('|');
  QStringList filters;
  // Names and patterns come in pairs, and a trailing name without patterns is dropped; "A|*.a|B"
  // gives only "A (*.a)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      // The comparison ignores surrounding blanks, but a matching pattern is replaced whole.
      if (pattern.trimmed() == "*.*") pattern = "*";
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

std::string StudentFilesFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when Qt reports no documents location.
  if (documents.isEmpty()) documents = QDir::homePath();
  const QString folder = QDir(documents).filePath(QStringLiteral("OrvexCode"));
  // A folder that cannot be made leaves the dialog in the documents folder itself.
  return QDir().mkpath(folder) ? folder.toStdString() : documents.toStdString();
}

std::optional<std::string> RunFileDialog(QWidget* AParent, const TFileDialogRequest& ARequest) {
  QFileDialog dialog(AParent);
  dialog.setDirectory(QString::fromStdString(StudentFilesFolder()));
  // The object name tells the open dialog from the save dialog for anything that finds the dialog
  // by name.
  dialog.setObjectName(ARequest.Kind == TFileDialogRequest::TKind::Open ? "OpenDialog" : "SaveDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Split again on ";;", since setNameFilters takes one entry per filter.
  dialog.setNameFilters(QtFileFilter(ARequest.Filter).split(";;"));
  if (ARequest.Kind == TFileDialogRequest::TKind::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that exists, while AnyFile in save mode allows a new name.
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  // Qt adds the suffix when the typed name has none.
  if (!ARequest.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(ARequest.DefaultExt));
  // Cancelling or choosing nothing gives nullopt; otherwise the first selected file is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> RunTextInput(QWidget* AParent, const QString& ATitle, const QString& ALabel,
                                        const QString& ADefault) {
  QInputDialog dialog(AParent);
  dialog.setObjectName(QStringLiteral("TextInputDialog"));
  dialog.setWindowTitle(ATitle);
  dialog.setLabelText(ALabel);
  dialog.setTextValue(ADefault);
  // Wide enough for the question and a long file name on one line. The dialog's layout fixes its
  // size when it is shown, so the width is set on the laid-out dialog.
  dialog.adjustSize();
  // At least 440 pixels wide, and never narrower than the laid-out width.
  dialog.resize(std::max(440, dialog.width()), dialog.height());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

}  // namespace windows
