/*
 * Tests TObserverList, a bus that hands a JSON message to each registered observer by looking up
 * the handler named "rp_" plus the message's code in that observer's handler table. TRecorder and
 * its subclasses write every call into a journal that the test owns. The order of entries
 * therefore shows how delivery works: last registered first, lookup without regard to case,
 * handlers inherited through tables, failures traced, one shared copy of the message, and
 * registration or removal during a delivery. The async tests post from a worker, and the posted
 * messages run only when the dispatcher drains its queue on the test thread.
 */
#include "foundation/ObserverList.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "TraceCapture.h"

using namespace foundation;
using namespace std::chrono_literals;

namespace {

// A listener that writes down every call it gets, in a journal shared by all listeners.
class TRecorder : public TBusObserver {
 public:
  // Only a reference to the journal is kept. Each test declares the journal before its recorders,
  // so the journal outlives them.
  TRecorder(std::string AName, std::vector<std::string>& AJournal) : FName(std::move(AName)), FJournal(AJournal) {}

  void rp_LoadURL(TJsonData& AMessage) { FJournal.push_back(FName + ":LoadURL:" + AMessage.GetValues("URL")); }
  void rp_Refresh(TJsonData&) {
    FJournal.push_back(FName + ":Refresh");
    // Recorded so the async test can check that posted messages run on the thread that drains the
    // dispatcher.
    ThreadOfLastCall = std::this_thread::get_id();
    // The hook lets a test act on the bus from inside a delivery, for example by adding or
    // removing observers.
    if (OnRefresh) OnRefresh();
  }
  void rp_Fail(TJsonData&) { throw std::runtime_error("handler failed"); }

  static const THandlerTable& HandlerTable() {
    // Built once as a function-local static. A null parent means no inherited handlers. Keys carry
    // the "rp_" prefix but messages carry the bare code, so a message with code "loadurl" reaches
    // rp_LoadURL.
    static const auto table = THandlerTable::Of<TRecorder>(
        nullptr, {{"rp_LoadURL", &TRecorder::rp_LoadURL}, {"rp_Refresh", &TRecorder::rp_Refresh}, {"rp_Fail", &TRecorder::rp_Fail}});
    return table;
  }
  // Virtual, so the bus finds the table of the object's actual class through a base pointer.
  const THandlerTable& Handlers() const override { return HandlerTable(); }

  std::function<void()> OnRefresh;
  std::thread::id ThreadOfLastCall;

 protected:
  std::string FName;
  std::vector<std::string>& FJournal;
};

// A derived class hides one handler and inherits the others.
class TDerivedRecorder : public TRecorder {
 public:
  using TRecorder::TRecorder;
  void rp_LoadURL(TJsonData&) { FJournal.push_back(FName + ":derived LoadURL"); }
  void rp_OnlyHere(TJsonData&) { FJournal.push_back(FName + ":OnlyHere"); }

  static const THandlerTable& HandlerTable() {
    // The parent table supplies rp_Refresh and rp_Fail. The entry for rp_LoadURL here takes the
    // place of the parent's entry.
    static const auto table = THandlerTable::Of<TDerivedRecorder>(
        &TRecorder::HandlerTable(),
        {{"rp_LoadURL", &TDerivedRecorder::rp_LoadURL}, {"rp_OnlyHere", &TDerivedRecorder::rp_OnlyHere}});
    return table;
  }
  const THandlerTable& Handlers() const override { return HandlerTable(); }
};

}  // namespace

TEST(ObserverList, LastRegisteredFirstAndCaseFreeLookup) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder first("first", journal), second("second", journal);
  bus.Add(&first);
  bus.Add(&second);
  // second was added last, so it is called first. LastCommand keeps the code as it was sent, in
  // lower case.
  bus.BroadCast(std::string(R"({"Code":"loadurl","URL":"a"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"second:LoadURL:a", "first:LoadURL:a"}));
  EXPECT_EQ(bus.LastCommand(), "loadurl");
}

TEST(ObserverList, CodeFallsBackToLowerCaseMemberAndUnknownCodesReachNobody) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder recorder("r", journal);
  bus.Add(&recorder);
  TTraceCapture capture;
  // "Code" is empty, so the lower-case "code" member is used. The next three messages have an
  // unknown code, no code, or are not JSON at all: none of them reaches a handler, and none writes
  // a trace line.
  bus.BroadCast(std::string(R"({"Code":"","code":"Refresh"})"));
  bus.BroadCast(std::string(R"({"Code":"Nobody"})"));
  bus.BroadCast(std::string(R"({"Other":1})"));
  bus.BroadCast(std::string("no json"));
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Refresh"}));
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(ObserverList, HandlersFollowTheClassHierarchy) {
  std::vector<std::string> journal;
  TObserverList bus;
  TDerivedRecorder derived("d", journal);
  bus.Add(&derived);
  bus.BroadCast(std::string(R"({"Code":"LoadURL"})"));
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  bus.BroadCast(std::string(R"({"Code":"OnlyHere"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"d:derived LoadURL", "d:Refresh", "d:OnlyHere"}));
}

TEST(ObserverList, AFailingHandlerIsTracedAndTheNextIsStillCalled) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder first("first", journal);
  TDerivedRecorder failing("failing", journal);
  bus.Add(&first);
  bus.Add(&failing);
  TTraceCapture capture;
  // Both observers have rp_Fail, so both raise. failing was added last, so its trace line comes
  // first and names its dynamic class and the message text. The Refresh that follows shows both
  // observers are still registered.
  bus.BroadCast(std::string(R"({"Code":"Fail","x":1})"));
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  const auto lines = capture.Matching("do_Notify");
  ASSERT_EQ(lines.size(), 2u) << "both observers raise";
  EXPECT_EQ(lines[0], "[Tov] TObserverList.do_Notify - handler failed\r\n    - TDerivedRecorder, {\"Code\":\"Fail\",\"x\":1}");
  EXPECT_EQ(journal, (std::vector<std::string>{"failing:Refresh", "first:Refresh"}));
}

TEST(ObserverList, AllObserversShareOneCopyOfTheMessage) {
  struct TChanger : TRecorder {
    using TRecorder::TRecorder;
    // Writes into the copy that all observers share. later was registered before changer, so it is
    // called after changer and sees "changed".
    void rp_LoadURL(TJsonData& AMessage) { AMessage.SetValues("URL", "changed"); }
    static const THandlerTable& HandlerTable() {
      static const auto table = THandlerTable::Of<TChanger>(&TRecorder::HandlerTable(), {{"rp_LoadURL", &TChanger::rp_LoadURL}});
      return table;
    }
    const THandlerTable& Handlers() const override { return HandlerTable(); }
  };
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder later("later", journal);
  TChanger changer("changer", journal);
  bus.Add(&later);
  bus.Add(&changer);
  TJsonData message(std::string(R"({"Code":"LoadURL","URL":"original"})"));
  bus.BroadCast(message);
  EXPECT_EQ(journal, (std::vector<std::string>{"later:LoadURL:changed"}));
  EXPECT_EQ(message.GetValues("URL"), "original") << "the sender's document is not touched";
}

// The code is read from the shared copy for each observer: a handler that rewrites it sends the
// message on to another handler of the observers after it, in either delivering form.
TEST(ObserverList, AHandlerThatRewritesTheCodeRedirectsTheObserversAfterIt) {
  // Rewrites Code inside the shared copy. Observers called after this one then look up the handler
  // for Refresh instead.
  struct TRedirector : TRecorder {
    using TRecorder::TRecorder;
    void rp_LoadURL(TJsonData& AMessage) {
      FJournal.push_back(FName + ":redirect");
      AMessage.SetValues("Code", "Refresh");
    }
    static const THandlerTable& HandlerTable() {
      static const auto table =
          THandlerTable::Of<TRedirector>(&TRecorder::HandlerTable(), {{"rp_LoadURL", &TRedirector::rp_LoadURL}});
      return table;
    }
    const THandlerTable& Handlers() const override { return HandlerTable(); }
  };
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder later("later", journal), sender("sender", journal);
  TRedirector redirector("redirector", journal);
  bus.Add(&later);
  bus.Add(&sender);
  bus.Add(&redirector);
  // redirector was added last, so it runs first and turns the code into Refresh; sender and later
  // then receive Refresh. LastCommand still holds the code as it was sent.
  bus.BroadCast(std::string(R"({"Code":"LoadURL","URL":"u"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"redirector:redirect", "sender:Refresh", "later:Refresh"}));
  EXPECT_EQ(bus.LastCommand(), "LoadURL");

  journal.clear();
  TJsonData message(std::string(R"({"Code":"LoadURL","URL":"u"})"));
  // sender is skipped. The redirection still takes effect for later.
  bus.BroadCastToOther(&sender, message);
  EXPECT_EQ(journal, (std::vector<std::string>{"redirector:redirect", "later:Refresh"}));
}

TEST(ObserverList, RegistrationDuringADelivery) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder registrar("registrar", journal), added("added", journal), twice("twice", journal);
  // The Count() == 2 guard makes the add happen only during the first delivery, because afterwards
  // the count is 3.
  registrar.OnRefresh = [&] {
    if (bus.Count() == 2) bus.Add(&added);
  };
  bus.Add(&twice);
  bus.Add(&registrar);
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  // The observer added mid-delivery is not called in that delivery. In the next one it is the
  // newest, so it is called first.
  EXPECT_EQ(journal, (std::vector<std::string>{"registrar:Refresh", "twice:Refresh"}));
  journal.clear();
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"added:Refresh", "registrar:Refresh", "twice:Refresh"}));
}

TEST(ObserverList, RemovalDuringADeliveryNeverCrashes) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder a("a", journal), b("b", journal), c("c", journal);
  // c is called first and removes itself; b then removes a before a's turn, so a is never called
  // and only b remains.
  c.OnRefresh = [&] { bus.Remove(&c); };       // removes itself
  b.OnRefresh = [&] { bus.Remove(&a); };       // removes one not yet called
  bus.Add(&a);
  bus.Add(&b);
  bus.Add(&c);
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"c:Refresh", "b:Refresh"}));
  EXPECT_EQ(bus.Count(), 1);
}

TEST(ObserverList, TwiceRegisteredIsCalledTwiceAndRemovedOnce) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder r("r", journal);
  bus.Add(&r);
  // Duplicates are kept, and each Remove takes out a single entry.
  bus.Add(&r);
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal.size(), 2u);
  bus.Remove(&r);
  journal.clear();
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal.size(), 1u);
}

TEST(ObserverList, BroadCastToOtherSkipsTheSender) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder a("a", journal), b("b", journal);
  bus.Add(&a);
  bus.Add(&b);
  bus.BroadCastToOther(&b, std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Refresh"}));
}

TEST(ObserverList, AsyncBroadcastFromAWorkerRunsOnTheBusThreadInOrder) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder r("r", journal);
  bus.Add(&r);
  std::thread worker([&] {
    TJsonData message(std::string(R"({"Code":"LoadURL","URL":"1"})"));
    // The message is copied when it is posted: the change made afterwards does not reach the
    // delivery, which still sees "1".
    bus.AsyncBroadcast(message);
    message.SetValues("URL", "changed after posting");
    bus.AsyncBroadcast(std::string(R"({"Code":"LoadURL","URL":"2"})"));
    bus.AsyncBroadcast(std::string(R"({"Code":"Refresh"})"));
  });
  worker.join();
  EXPECT_TRUE(journal.empty()) << "nothing runs before the bus thread drains its queue";
  // Runs the queued deliveries on the calling thread, in the order they were posted.
  bus.Dispatcher()->ProcessPending();
  EXPECT_EQ(journal, (std::vector<std::string>{"r:LoadURL:1", "r:LoadURL:2", "r:Refresh"}));
  EXPECT_EQ(r.ThreadOfLastCall, std::this_thread::get_id());
}

TEST(ObserverList, InactiveBusDropsPostedMessagesButNotifyStillDelivers) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder r("r", journal);
  bus.Add(&r);
  bus.AsyncBroadcast(std::string(R"({"Code":"Refresh"})"));
  // Deactivated after posting, so the queued message is dropped when drained and BroadCast
  // delivers nothing. Notify, aimed at one observer, still delivers.
  bus.SetActive(false);
  bus.Dispatcher()->ProcessPending();
  bus.BroadCast(std::string(R"({"Code":"Refresh"})"));
  EXPECT_TRUE(journal.empty());
  bus.Notify(&r, std::string(R"({"Code":"Refresh"})"));
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Refresh"}));
}

TEST(ObserverList, ADeliveryOnAnotherThreadHoldsOffRegistration) {
  std::vector<std::string> journal;
  TObserverList bus;
  TRecorder slow("slow", journal), late("late", journal);
  std::promise<void> inHandler;
  slow.OnRefresh = [&] {
    inHandler.set_value();
    // Keeps the delivery running while the main thread calls Add.
    std::this_thread::sleep_for(50ms);
  };
  bus.Add(&slow);
  std::thread deliverer([&] { bus.BroadCast(std::string(R"({"Code":"Refresh"})")); });
  inHandler.get_future().wait();
  bus.Add(&late);  // waits for the delivery on the other thread to finish
  // late was added after the delivery, so only slow was called.
  EXPECT_EQ(journal.size(), 1u);
  deliverer.join();
  EXPECT_EQ(journal, (std::vector<std::string>{"slow:Refresh"}));
}
