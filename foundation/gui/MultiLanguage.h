#pragma once

// Windows and frames whose texts come from the language files: the section named after the class
// holds "component.Property=value" entries, applied to the components the window or frame owns
// (by object name, without regard to case) when the view becomes ready and when the user picks
// another country and language. "Caption" sets a widget's text (a top-level window's title),
// "Hint" its tool tip; any other property name sets the string property of that name.
// Derived classes register themselves on the bus.
// Threading: the user-interface thread only.

#include <QFrame>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BusObserver.h"

namespace foundation {

// Applies "component.Property=value" entries to the children of ARoot (and ARoot itself when its
// object name matches); entries naming no child or no text property are skipped.
void ApplyLanguageEntries(QObject* ARoot, const std::vector<std::string>& AEntries);

// The language "ViewIsReady" translates into; set once by the program from its settings.
void SetCurrentLanguageSource(std::function<std::string()> ASource);
std::string CurrentLanguage();

class TMultiLanguageForm : public QWidget, public TBusObserver {
 public:
  explicit TMultiLanguageForm(QWidget* AParent = nullptr, Qt::WindowFlags AFlags = {});
  void set_language(const std::string& ALanguage);
  void rp_SetCountry(TJsonData& AJsonData);
  void rp_ViewIsReady(TJsonData& AJsonData);
  static const THandlerTable& HandlerTable();
  const THandlerTable& Handlers() const override { return HandlerTable(); }
};

class TMultiLanguageFrame : public QFrame, public TBusObserver {
 public:
  explicit TMultiLanguageFrame(QWidget* AParent = nullptr);
  void set_language(const std::string& ALanguage);
  void rp_SetCountry(TJsonData& AJsonData);
  void rp_ViewIsReady(TJsonData& AJsonData);
  static const THandlerTable& HandlerTable();
  const THandlerTable& Handlers() const override { return HandlerTable(); }
};

}  // namespace foundation
