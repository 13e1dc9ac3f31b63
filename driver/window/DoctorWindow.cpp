#include "DoctorWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace driver {

TDoctorWindow::TDoctorWindow(std::function<std::vector<TBoardReport>()> AExamine,
                             std::function<bool(const TBoardReport&)> AFix, std::string AUserName)
    : FExamine(std::move(AExamine)), FFix(std::move(AFix)), FUserName(std::move(AUserName)) {
  setWindowTitle("Board doctor");
  FText = new QLabel(this);
  FText->setWordWrap(true);
  FText->setTextFormat(Qt::RichText);
  FText->setMinimumWidth(520);
  FFixButton = new QPushButton("Fix it (administrator)", this);
  auto* again = new QPushButton("Check again", this);
  auto* close = new QPushButton("Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FFixButton);
  buttons->addStretch();
  buttons->addWidget(again);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FText);
  layout->addLayout(buttons);
  connect(again, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(FFixButton, &QPushButton::clicked, this, [this] {
    for (const TBoardReport& report : FReports) {
      if (!AdviceFor(report, FUserName).HasRootFix) continue;
      FFix(report);
      break;
    }
    Refresh();
  });
  Refresh();
}

void TDoctorWindow::Refresh() {
  FReports = FExamine();
  QString html;
  bool fixable = false;
  for (const TBoardReport& report : FReports) {
    const TAdvice advice = AdviceFor(report, FUserName);
    fixable = fixable || advice.HasRootFix;
    html += "<p><b>" + QString::fromStdString(advice.Student).toHtmlEscaped() + "</b></p><p><small>For the teacher: " +
            QString::fromStdString(advice.Teacher).toHtmlEscaped() + "</small></p>";
  }
  FText->setText(html);
  FFixButton->setVisible(fixable);
}

}  // namespace driver
