// The file dialogs: the resources' filters in Qt's form, and Qt's dialog itself driven as a student
// would (a name typed, or the dialog cancelled).
#include "orvexcode/windows/FileDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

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

}  // namespace
