/*
 * Applies texts from a language section to the widgets under a form or frame. rp_SetCountry takes
 * the message's "Language" value, and rp_ViewIsReady takes CurrentLanguage from the registered
 * source. Both call set_language, which traces and fetches the section named after the class.
 * ApplyLanguageEntries splits each entry, finds the component by object name, maps the property
 * name to a Qt property and sets the value as a string. Each class keeps one static handler table
 * that maps the two bus message names to these handlers.
 */
#include "MultiLanguage.h"

#include <QMetaProperty>
#include <QVariant>

#include "foundation/LanguageStrings.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace foundation {

namespace {

// Empty until SetCurrentLanguageSource is called; CurrentLanguage then returns an empty string.
std::function<std::string()>& LanguageSource() {
  static std::function<std::string()> source;
  return source;
}

QObject* FindComponent(QObject* ARoot, const QString& AName) {
  // The root is checked first, then findChildren, which searches the whole subtree; when several
  // objects share a name, the first found wins.
  if (ARoot->objectName().compare(AName, Qt::CaseInsensitive) == 0) return ARoot;
  for (QObject* child : ARoot->findChildren<QObject*>()) {
    if (child->objectName().compare(AName, Qt::CaseInsensitive) == 0) return child;
  }
  return nullptr;
}

// The Qt property that stands for a text property of the language files.
QByteArray QtPropertyOf(QObject* AComponent, const QString& AProperty) {
  // The lower-case copy serves only the fixed names; the loop below compares the original name
  // without regard to case.
  const QString name = AProperty.toLower();
  if (name == "caption") {
    auto* widget = qobject_cast<QWidget*>(AComponent);
    // A top-level window's caption is its title, even when the class also has a "text" property.
    if (widget && widget->isWindow()) return "windowTitle";
    if (AComponent->metaObject()->indexOfProperty("text") >= 0) return "text";
    if (AComponent->metaObject()->indexOfProperty("title") >= 0) return "title";
    // An empty result makes ApplyLanguageEntries skip the entry.
    return {};
  }
  if (name == "hint") return "toolTip";
  const QMetaObject* meta = AComponent->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    // Only writable QString properties match; "placeholderText", for example, sets a line edit's
    // hint text.
    if (QString::fromLatin1(property.name()).compare(AProperty, Qt::CaseInsensitive) == 0 &&
        property.metaType().id() == QMetaType::QString && property.isWritable())
      return property.name();
  }
  return {};
}

void Translate(QObject* ARoot, const char* AClassName, const std::string& AOwnName, const std::string& ALanguage) {
  Trace(std::string(AClassName) + ".set_language - " + ALanguage);
  ApplyLanguageEntries(ARoot, LanguageSection(ALanguage, AOwnName));
}

}  // namespace

void ApplyLanguageEntries(QObject* ARoot, const std::vector<std::string>& AEntries) {
  for (const std::string& entry : AEntries) {
    const auto equals = entry.find('=');
    // find gives the first '=', so a value may itself contain '='. For "Button1.Caption=OK",
    // equals is 15 and the value is "OK".
    if (equals == std::string::npos) continue;
    const std::string key = entry.substr(0, equals);
    const auto lastDot = key.rfind('.');
    const auto firstDot = key.find('.');
    // A key with no dot names no property and is skipped. For "Button1.Caption", the component is
    // "Button1" and the property is "Caption", which becomes "text" on a push button.
    if (lastDot == std::string::npos) continue;
    QObject* component = FindComponent(ARoot, QString::fromStdString(key.substr(0, lastDot)));
    if (!component) continue;
    const QByteArray property = QtPropertyOf(component, QString::fromStdString(key.substr(firstDot + 1)));
    if (property.isEmpty()) continue;
    // The value is always set as a QString, whatever the property's type.
    component->setProperty(property.constData(), QString::fromStdString(entry.substr(equals + 1)));
  }
}

void SetCurrentLanguageSource(std::function<std::string()> ASource) { LanguageSource() = std::move(ASource); }

std::string CurrentLanguage() { return LanguageSource() ? LanguageSource()() : std::string(); }

TMultiLanguageForm::TMultiLanguageForm(QWidget* AParent, Qt::WindowFlags AFlags) : QWidget(AParent, AFlags) {}

void TMultiLanguageForm::set_language(const std::string& ALanguage) {
  Translate(this, "TMultiLanguageForm", ClassName(), ALanguage);
}

void TMultiLanguageForm::rp_SetCountry(TJsonData& AJsonData) { set_language(AJsonData.GetValues("Language")); }

void TMultiLanguageForm::rp_ViewIsReady(TJsonData&) { set_language(CurrentLanguage()); }

// Built once on the first call and shared by every instance of the class.
const THandlerTable& TMultiLanguageForm::HandlerTable() {
  static const auto table = THandlerTable::Of<TMultiLanguageForm>(
      nullptr, {{"rp_SetCountry", &TMultiLanguageForm::rp_SetCountry}, {"rp_ViewIsReady", &TMultiLanguageForm::rp_ViewIsReady}});
  return table;
}

TMultiLanguageFrame::TMultiLanguageFrame(QWidget* AParent) : QFrame(AParent) {}

void TMultiLanguageFrame::set_language(const std::string& ALanguage) {
  Translate(this, "TMultiLanguageFrame", ClassName(), ALanguage);
}

void TMultiLanguageFrame::rp_SetCountry(TJsonData& AJsonData) { set_language(AJsonData.GetValues("Language")); }

void TMultiLanguageFrame::rp_ViewIsReady(TJsonData&) { set_language(CurrentLanguage()); }

// The frame has its own table, matching the form's.
const THandlerTable& TMultiLanguageFrame::HandlerTable() {
  static const auto table = THandlerTable::Of<TMultiLanguageFrame>(
      nullptr,
      {{"rp_SetCountry", &TMultiLanguageFrame::rp_SetCountry}, {"rp_ViewIsReady", &TMultiLanguageFrame::rp_ViewIsReady}});
  return table;
}

}  // namespace foundation
