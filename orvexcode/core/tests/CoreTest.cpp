/*
 * Tests the bus facade and the core's lifecycle with a listener that journals each message its
 * handler table routes to it. The View tests check that senders post rather than deliver, and that
 * posts reach the main dispatcher even when the facade was created on a worker thread. The Core
 * test checks the order in which Finalize ends the services, that the bus is then inactive, and
 * that repeated Finalize and Initialize calls add nothing. The Option test checks the driver flag
 * inside a temporary data folder.
 */
#include "orvexcode/core/Core.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "TempFolder.h"
#include "foundation/Dispatcher.h"
#include "orvexcode/core/Option.h"

using namespace core;
using foundation::TJsonData;

namespace {

class TListener : public foundation::TBusObserver {
 public:
  // The journal is held by reference, so it must outlive the listener. Each test declares it first
  // for that reason.
  explicit TListener(std::vector<std::string>& AJournal) : FJournal(AJournal) {}
  void rp_Finalize(TJsonData&) { FJournal.push_back("Finalize"); }
  void rp_ShowWeb(TJsonData& AMessage) { FJournal.push_back("ShowWeb " + AMessage.Text()); }
  void rp_SystemMessage(TJsonData& AMessage) { FJournal.push_back("SystemMessage " + AMessage.Text()); }
  void rp_Initialize(TJsonData&) { FJournal.push_back("Initialize"); }

  // The table is built once and shared by every listener. It maps handler names, "rp_" followed by
  // a message code, to member functions.
  static const foundation::THandlerTable& HandlerTable() {
    static const auto table = foundation::THandlerTable::Of<TListener>(
        nullptr, {{"rp_Finalize", &TListener::rp_Finalize},
                  {"rp_ShowWeb", &TListener::rp_ShowWeb},
                  {"rp_SystemMessage", &TListener::rp_SystemMessage},
                  {"rp_Initialize", &TListener::rp_Initialize}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 private:
  std::vector<std::string>& FJournal;
};

}  // namespace

TEST(View, SendersPostMembersInOrder) {
  std::vector<std::string> journal;
  TView view;
  TListener listener(journal);
  view.Add(&listener);
  view.sp_ShowWeb("Title", "http://x/");
  view.sp_SystemMessage("hello", 255);
  // Right after sending, nothing has been delivered, because both senders only posted.
  EXPECT_TRUE(journal.empty()) << "senders post";
  // Draining this thread's dispatcher delivers both posts in the order they were sent.
  foundation::TDispatcher::Current()->ProcessPending();
  EXPECT_EQ(journal, (std::vector<std::string>{R"(ShowWeb {"Code":"ShowWeb","Title":"Title","URL":"http://x/"})",
                                               R"(SystemMessage {"Code":"SystemMessage","Msg":"hello","Color":255})"}));
  view.Remove(&listener);
}

TEST(View, AFacadeCreatedOnAWorkerStillDeliversOnTheMainThread) {
  std::vector<std::string> journal;
  std::unique_ptr<TView> view;
  std::thread([&] {
    view = std::make_unique<TView>();
    // The worker's own dispatcher is never drained: a bus bound to it would lose the message.
    foundation::TDispatcher::Current();
  }).join();
  TListener listener(journal);
  view->Add(&listener);
  // The send comes from a second worker, and the message still lands on the main dispatcher that
  // the next line drains.
  std::thread([&] { view->sp_Initialize(); }).join();
  foundation::TDispatcher::Main()->ProcessPending();
  EXPECT_EQ(journal, std::vector<std::string>{"Initialize"});
  view->Remove(&listener);
}

TEST(Core, FinalizeEndsTheServicesInOrderDeliversAtOnceAndSilencesTheBus) {
  std::vector<std::string> journal;
  TCore& core = TCore::Obj();
  TListener listener(journal);
  core.View().Add(&listener);
  // Both shutdown hooks are replaced with journaling lambdas so the test can see the order
  // Finalize calls them in.
  core.TerminateSerialLink = [&] { journal.push_back("serial"); };
  core.TerminateLearningSite = [&] { journal.push_back("learning site"); };
  core.Initialize();
  foundation::TDispatcher::Current()->ProcessPending();
  // This is posted before Finalize and is never delivered, as the check after the second drain
  // shows.
  core.View().sp_ShowWeb("late", "x");
  core.Finalize();
  // The expected order is the serial link, then the learning site, then the Finalize message,
  // which arrives synchronously during Finalize.
  EXPECT_EQ(journal, (std::vector<std::string>{"Initialize", "serial", "learning site", "Finalize"}));
  EXPECT_FALSE(core.View().Active());
  foundation::TDispatcher::Current()->ProcessPending();
  EXPECT_EQ(journal.size(), 4u) << "a message posted before the bus went inactive is dropped";
  // A second Finalize, and an Initialize after it, put nothing more in the journal.
  core.Finalize();
  core.Initialize();
  EXPECT_EQ(journal.size(), 4u);
  core.View().Remove(&listener);
}

TEST(Option, DriverFlag) {
  foundation::TTempFolder folder;
  ::setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
  TOption option;
  EXPECT_FALSE(option.IsDriverInstalled());
  option.SetIsDriverInstalled(true);
  EXPECT_TRUE(option.IsDriverInstalled());
  EXPECT_EQ(TOption::DriverFlagFileName(), folder / "OrvexCode/OrvexCode.ini");
  option.SetIsDriverInstalled(false);
  EXPECT_FALSE(option.IsDriverInstalled());
}
