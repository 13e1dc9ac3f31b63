#pragma once

// The board doctor's window: what the doctor found for each board, in plain words for the student
// and with the fix for the teacher, a button that applies a root fix through pkexec, and one that
// looks again.
// Threading: the Qt main thread.

#include <QWidget>

#include <functional>

#include "driver/doctor/Advice.h"
#include "driver/doctor/BoardDoctor.h"

class QLabel;
class QPushButton;

namespace driver {

class TDoctorWindow : public QWidget {
 public:
  // AExamine looks at the system; AFix applies the root fix of a report and says whether it worked.
  TDoctorWindow(std::function<std::vector<TBoardReport>()> AExamine,
                std::function<bool(const TBoardReport&)> AFix, std::string AUserName,
                TAdviceLanguage ALanguage = TAdviceLanguage::English);

  // Looks again and shows what it found.
  void Refresh();

 private:
  std::function<std::vector<TBoardReport>()> FExamine;
  std::function<bool(const TBoardReport&)> FFix;
  std::string FUserName;
  TAdviceLanguage FLanguage;
  std::vector<TBoardReport> FReports;
  QLabel* FText;
  QPushButton* FFixButton;
};

}  // namespace driver
