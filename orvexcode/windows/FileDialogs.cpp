#include "FileDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QStringList>

namespace windows {

QString QtFileFilter(const std::string& AFilter) {
  const QStringList parts = QString::fromStdString(AFilter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern.trimmed() == "*.*") pattern = "*";
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

std::optional<std::string> RunFileDialog(QWidget* AParent, const TFileDialogRequest& ARequest) {
  QFileDialog dialog(AParent);
  dialog.setObjectName(ARequest.Kind == TFileDialogRequest::TKind::Open ? "OpenDialog" : "SaveDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(QtFileFilter(ARequest.Filter).split(";;"));
  if (ARequest.Kind == TFileDialogRequest::TKind::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (!ARequest.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(ARequest.DefaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> RunTextInput(QWidget* AParent, const QString& ATitle, const QString& ALabel) {
  bool ok = false;
  const QString text = QInputDialog::getText(AParent, ATitle, ALabel, QLineEdit::Normal, QString(), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}

}  // namespace windows
