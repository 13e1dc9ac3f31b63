// The file dialogs: the resources' filters in Qt's form, and Qt's dialog itself driven as a student
// would (a name typed, or the dialog cancelled).
#include "orvexcode/windows/FileDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "TempFolder.h"
#include "WebTestSupport.h"

namespace {

using windows::TFileDialogRequest;

TEST(FileDialogsTest, FiltersInQtForm) {
  EXPECT_EQ(windows::QtFileFilter("Python|*.py|Text|*.txt|All|*.*"), "Python (*.py);;Text (*.txt);;All (*)");
  EXPECT_EQ(windows::QtFileFilter("SVG|*.svg|All|*.*"), "SVG (*.svg);;All (*)");
  EXPECT_EQ(windows::QtFileFilter("Pictures|*.png;*.jpg"), "Pictures (*.png *.jpg)");
}

// Answers the next modal file dialog: types AName (when given) and accepts, else cancels. The
// filters it showed are kept.
void AnswerDialog(const QString& AName, QStringList& AFilters) {
  QTimer::singleShot(200, [AName, &AFilters] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    AFilters = dialog->nameFilters();
    if (AName.isEmpty()) {
      dialog->reject();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    edit->setText(AName);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

TEST(FileDialogsTest, TheRealSaveDialogAddsTheDefaultExtensionAndCancelGivesNothing) {
  webtest::EnsureWebApp();
  foundation::TTempFolder folder;
  QStringList filters;
  AnswerDialog(QString::fromStdString(folder / "drawing"), filters);
  const auto chosen = windows::RunFileDialog(nullptr, {TFileDialogRequest::TKind::Save, "SVG|*.svg|All|*.*", "svg"});
  EXPECT_EQ(chosen, folder / "drawing.svg");
  EXPECT_EQ(filters, QStringList({"SVG (*.svg)", "All (*)"}));

  AnswerDialog({}, filters);
  EXPECT_EQ(windows::RunFileDialog(nullptr, {TFileDialogRequest::TKind::Open, "Python|*.py|All|*.*", ""}), std::nullopt);
}

// A student's files go to their documents folder, not to the program's: the dialogs start in an
// "OrvexCode" folder there, made the first time.
TEST(FileDialogsTest, DialogsStartInTheStudentsOwnFolderMadeOnFirstUse) {
  webtest::EnsureWebApp();
  foundation::TTempFolder home;
  const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QByteArray::fromStdString(home.Path()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home / ".config"));
  const std::string expected = home / "Documents/OrvexCode";
  ASSERT_FALSE(std::filesystem::exists(expected));

  QString shownFolder;
  QTimer::singleShot(200, [&shownFolder] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    shownFolder = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_EQ(windows::RunFileDialog(nullptr, {TFileDialogRequest::TKind::Open, "Python|*.py|All|*.*", ""}), std::nullopt);
  EXPECT_EQ(shownFolder.toStdString(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  qputenv("HOME", savedHome);
  if (savedConfig.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", savedConfig);
}

// The name dialog of "Send to board" offers a name and is wide enough to read.
TEST(FileDialogsTest, TheNameDialogOffersANameAndHasARealSize) {
  webtest::EnsureWebApp();
  QSize size;
  QString offered, title;
  QTimer::singleShot(200, [&] {
    auto* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    size = dialog->size();
    title = dialog->windowTitle();
    auto* edit = dialog->findChild<QLineEdit*>();
    offered = edit ? edit->text() : QString();
    if (edit) QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(windows::RunTextInput(nullptr, "Send to the board", "Name of the program:", "blink.py"), "blink.py");
  EXPECT_EQ(offered, "blink.py");
  EXPECT_EQ(title, "Send to the board");
  EXPECT_GE(size.width(), 440);
}

}  // namespace
