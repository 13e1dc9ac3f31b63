/*
 * Builds the doctor window: a word-wrapped label holding one advice block per report, a root-fix
 * button, and buttons to look again or close. Refresh asks the examine callback for fresh reports,
 * renders them and shows the fix button only when some report's advice has a root fix; the
 * constructor, the fix button and the check-again button all call it.
 */
#include "DoctorWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace driver {

TDoctorWindow::TDoctorWindow(std::function<std::vector<TBoardReport>()> AExamine,
                             std::function<bool(const TBoardReport&)> AFix, std::string AUserName,
                             TAdviceLanguage ALanguage)
    : FExamine(std::move(AExamine)), FFix(std::move(AFix)), FUserName(std::move(AUserName)), FLanguage(ALanguage) {
  const bool ko = FLanguage == TAdviceLanguage::Korean;
  // Picks the Korean or the English UTF-8 literal for every visible string.
  const auto text = [ko](const char* AEnglish, const char* AKorean) { return QString::fromUtf8(ko ? AKorean : AEnglish); };
  setWindowTitle(text("Board doctor", "보드 진단"));
  FText = new QLabel(this);
  FText->setWordWrap(true);
  // Rich text for the bold and small tags; report text is escaped before it is inserted.
  FText->setTextFormat(Qt::RichText);
  FText->setMinimumWidth(520);
  FFixButton = new QPushButton(text("Fix it (administrator)", "고치기 (관리자)"), this);
  auto* again = new QPushButton(text("Check again", "다시 확인"), this);
  auto* close = new QPushButton(text("Close", "닫기"), this);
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
    // Each click fixes only the first report whose advice has a root fix, taken from the last
    // look; later ones wait for another click.
    for (const TBoardReport& report : FReports) {
      if (!AdviceFor(report, FUserName, FLanguage).HasRootFix) continue;
      FFix(report);
      break;
    }
    Refresh();
  });
  Refresh();
}

void TDoctorWindow::Refresh() {
  // FReports is replaced on every look, and the fix button works from it.
  FReports = FExamine();
  QString html;
  bool fixable = false;
  for (const TBoardReport& report : FReports) {
    const TAdvice advice = AdviceFor(report, FUserName, FLanguage);
    fixable = fixable || advice.HasRootFix;
    const QString forTeacher = QString::fromUtf8(FLanguage == TAdviceLanguage::Korean ? "선생님께: " : "For the teacher: ");
    html += "<p><b>" + QString::fromStdString(advice.Student).toHtmlEscaped() + "</b></p><p><small>" + forTeacher +
            QString::fromStdString(advice.Teacher).toHtmlEscaped() + "</small></p>";
  }
  FText->setText(html);
  FFixButton->setVisible(fixable);
}

}  // namespace driver
