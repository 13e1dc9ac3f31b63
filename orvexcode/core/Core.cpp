#include "Core.h"

namespace core {

TCore& TCore::Obj() {
  // Lives until the process ends: windows and services still reach it while they are destroyed.
  static TCore* core = new TCore();
  return *core;
}

TCore::TCore() : FView(std::make_unique<TView>()), FOption(std::make_unique<TOption>()) {}

TCore::~TCore() { Finalize(); }

void TCore::Initialize() {
  if (FIsfinalized || FIsInitialized) return;
  FIsInitialized = true;
  FView->sp_Initialize();
}

void TCore::Finalize() {
  if (FIsfinalized) return;
  FIsfinalized = true;
  if (TerminateSerialLink) TerminateSerialLink();
  if (TerminateLearningSite) TerminateLearningSite();
  FView->sp_Finalize();
  FView->SetActive(false);
}

}  // namespace core
