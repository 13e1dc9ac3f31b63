/*
 * Drives TCallFlow without a network: Make wires every request and service into the fixture's Log,
 * Uploads and UploadText, and each test then feeds the flow its inputs (connection, login reply,
 * refusal, taken question, remote-control events). The tests check what the flow asked for,
 * uploaded and announced. Uploads run on a separate thread whose results reach the flow through
 * the main dispatcher, which RunUntil pumps; the SlowUploads fixture blocks that thread to catch
 * the flow mid-upload.
 */
#include <velotap/app/CallFlow.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include <foundation/Dispatcher.h>

namespace velotap {
namespace {

using namespace std::chrono_literals;
using TStep = TCallFlow::TStep;

// A flow with its requests and outputs written into one log, its uploads answered by the test.
class CallFlow : public ::testing::Test {
 protected:
  // q7 names the documents: q7.question, q7.editor and q7.terminal, plus q7.jpg when AScreenShot
  // is set.
  std::unique_ptr<TCallFlow> Make(bool AScreenShot = false) {
    TCallFlow::TRequests requests;
    requests.LoginStudent = [this](const std::string& AUser) { Log.push_back("login " + AUser); };
    requests.AskQuestion = [this](const std::string& AID) { Log.push_back("ask " + AID); };
    requests.EMailInquiry = [this](const std::string& AID) { Log.push_back("email " + AID); };
    requests.EndQuestion = [this](int32_t AID) { Log.push_back("end " + std::to_string(AID)); };
    requests.RemoteCanceled = [this](int32_t AID) { Log.push_back("canceled " + std::to_string(AID)); };
    TCallFlow::TServices services;
    services.UserName = [] { return std::string("kim"); };
    services.Capture = [this](const std::string& AFile) { Captured(AFile); };
    // Capture and Upload are called from the upload thread, as the Log comment notes; Uploaded
    // guards its own list with a lock.
    services.Upload = [this](const std::string& AFile) { return Uploaded(AFile); };
    services.KeepDocuments = [this] { Log.push_back("keep"); };
    auto flow = std::make_unique<TCallFlow>(TQuestionStart{"q7", AScreenShot}, requests, services);
    flow->OnStep = [this](TStep AStep) { Log.push_back("step " + std::to_string(int(AStep))); };
    flow->OnUploadText = [this](const std::string& AText) { UploadText += AText; };
    flow->OnFinished = [this] { Log.push_back("finished"); };
    return flow;
  }
  // Runs what the upload thread posted to the main thread until ADone holds.
  bool RunUntil(const std::function<bool()>& ADone) {
    // A five-second cap, so a flow that never reaches the state fails the assertion instead of
    // hanging the suite.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ADone() && std::chrono::steady_clock::now() < deadline)
      foundation::TDispatcher::Main()->ProcessFor(10ms);
    return ADone();
  }
  bool Has(const std::string& AEntry) const { return std::find(Log.begin(), Log.end(), AEntry) != Log.end(); }

  virtual void Captured(const std::string& AFile) { Log.push_back("capture " + AFile); }
  virtual bool Uploaded(const std::string& AFile) {
    std::lock_guard lock(FUploadLock);
    Uploads.push_back(AFile);
    // Every file uploads except the editor's, so one test sees both the OK line and the Error line
    // in UploadText.
    return AFile != "q7.editor";
  }

  std::vector<std::string> Log;  // main thread, but for "capture" from the upload thread before any read
  std::string UploadText;
  std::mutex FUploadLock;  // guards Uploads
  std::vector<std::string> Uploads;
};

TEST_F(CallFlow, FromTheConnectionToTheChat) {
  auto flow = Make();
  flow->ConnectionNumbered();
  EXPECT_EQ(Log.back(), "login kim");
  // The third field is nonzero here; with zero, as the e-mail test shows, the flow files the
  // question for an e-mail answer instead of waiting.
  flow->LoggedIn(wire::TLoginReply{"kim", 0, 2});
  EXPECT_EQ(flow->Step(), TStep::Uploading);
  ASSERT_TRUE(RunUntil([&] { return flow->Step() == TStep::Waiting; }));
  // Uploads happen in this fixed order, and with AScreenShot false no jpg is sent.
  EXPECT_EQ(Uploads, (std::vector<std::string>{"q7.question", "q7.editor", "q7.terminal"}));
  EXPECT_EQ(UploadText, "질문 내용 업로드 → OK!\r\n에디터 내용 업로드 → Error! (또는 내용 없음)\r\n터미널 내용 업로드 → OK!");
  EXPECT_FALSE(flow->UploadRunning());
  EXPECT_TRUE(Has("ask q7"));
  EXPECT_TRUE(Has("keep")) << "a filed question keeps its documents";
  EXPECT_FALSE(Has("email q7"));

  flow->LoggedIn(wire::TLoginReply{"kim", 0, 2});
  EXPECT_EQ(Uploads.size(), 3u) << "a second login reply starts no second upload";

  wire::TTaken taken{/*StudentID*/ 11, /*TakerID*/ 4, "park", "q7"};
  // The second argument is this student's own connection ID; a StudentID of 11 matches it and
  // moves the flow to Chat, while 12 does not.
  flow->QuestionTaken(taken, 12);
  EXPECT_EQ(flow->Step(), TStep::Waiting) << "another student's question";
  flow->QuestionTaken(taken, 11);
  EXPECT_EQ(flow->Step(), TStep::Chat);
  EXPECT_EQ(flow->TeacherID(), 4);

  flow->Close();
  // The second Close must do nothing, so end is sent once, to teacher ID 4 from TakerID.
  flow->Close();
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "end 4"), 1) << "the question ends once, toward its teacher";
  EXPECT_EQ(Log.back(), "finished");
}

TEST_F(CallFlow, WithNoTeacherOnlineTheQuestionWaitsForAnEMailAnswer) {
  auto flow = Make(/*AScreenShot*/ true);
  // There is no ConnectionNumbered call here: a login reply alone starts the upload.
  flow->LoggedIn(wire::TLoginReply{"kim", 0, 0});
  ASSERT_TRUE(RunUntil([&] { return flow->Step() == TStep::EMail; }));
  // The screenshot is the last upload.
  EXPECT_EQ(Uploads.back(), "q7.jpg");
  EXPECT_TRUE(Has("capture q7.jpg")) << "the screenshot is taken before it goes up";
  EXPECT_TRUE(Has("email q7"));
  bool ended = false;
  flow->OnEndApplication = [&] { ended = true; };
  flow->LeaveForEMail();
  EXPECT_TRUE(ended);
  flow->Close();
  // No teacher took the question, so an end would carry ID 0; its absence shows that LeaveForEMail
  // leaves the question filed.
  EXPECT_FALSE(Has("end 0")) << "a question left for an e-mail answer is not ended";
}

TEST_F(CallFlow, ARefusedCallFilesNothingAndIsToldOnce) {
  struct TCase {
    const char* Description;
    bool LoggedInFirst;
  };
  // Both orders of refusal and login reply must give the same outcome.
  for (const TCase& c : {TCase{"refused at login", false}, TCase{"refused while the documents go up", true}}) {
    Log.clear();
    auto flow = Make();
    std::vector<std::string> refusals;
    flow->OnRefused = [&](wire::TTextPacket AType, const std::string& AReason) {
      refusals.push_back(wire::TextPacketName(uint8_t(AType)) + " " + AReason);
    };
    flow->ConnectionNumbered();
    if (c.LoggedInFirst) flow->LoggedIn(wire::TLoginReply{"kim", 0, 2});
    flow->Refused(wire::TTextPacket::ptErLogin, "too many connections");
    // A second refusal must not reach OnRefused; only the first is reported.
    flow->Refused(wire::TTextPacket::ptIDinUse, "");
    if (!c.LoggedInFirst) flow->LoggedIn(wire::TLoginReply{"kim", 0, 2});
    RunUntil([&] { return !flow->UploadRunning(); });
    // Lets any callbacks the upload thread posted last run before checking that nothing was filed.
    foundation::TDispatcher::Main()->ProcessFor(50ms);
    EXPECT_EQ(refusals, std::vector<std::string>{"ErLogin too many connections"}) << c.Description;
    EXPECT_FALSE(Has("ask q7")) << c.Description;
    EXPECT_FALSE(Has("keep")) << c.Description << ": the documents are withdrawn at the end";
    // The refusal freezes the step where it was: Uploading after the login reply, Connecting
    // before it.
    EXPECT_EQ(flow->Step(), c.LoggedInFirst ? TStep::Uploading : TStep::Connecting) << c.Description;
    flow->Close();
    EXPECT_EQ(Log.back(), "finished") << c.Description;
  }
}

// Uploads that block until the test lets them go.
class SlowUploads : public CallFlow {
 protected:
  // Records the file, signals the test, then holds the upload thread until Release is set.
  bool Uploaded(const std::string& AFile) override {
    CallFlow::Uploaded(AFile);
    FirstStarted.set_value();
    Release.get_future().wait();
    return true;
  }
  std::promise<void> FirstStarted;
  std::promise<void> Release;
};

TEST_F(SlowUploads, ClosingDuringTheUploadFilesNothing) {
  auto flow = Make();
  flow->LoggedIn(wire::TLoginReply{"kim", 0, 1});
  FirstStarted.get_future().wait();
  EXPECT_TRUE(flow->UploadRunning());
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    Release.set_value();
  });
  // Close runs on the test thread and blocks while the one upload is held; the helper thread
  // releases it after 50 ms.
  flow->Close();  // waits for the upload under way, then stops
  release.join();
  EXPECT_FALSE(flow->UploadRunning());
  EXPECT_EQ(Uploads.size(), 1u) << "no document after the one under way";
  foundation::TDispatcher::Main()->ProcessFor(50ms);
  EXPECT_FALSE(Has("ask q7"));
  EXPECT_FALSE(Has("keep")) << "the documents are withdrawn at the end";
  // Closing before any teacher took the question ends it with teacher ID 0.
  EXPECT_TRUE(Has("end 0"));
}

TEST_F(CallFlow, RemoteControlIsTheStudentsToGrant) {
  auto flow = Make();
  // Student ID 3 matches this connection's 3, so teacher 9 becomes the peer.
  flow->QuestionTaken(wire::TTaken{3, 9, "park", "q7"}, 3);
  bool asked = false, accepted = false;
  std::vector<int32_t> failed;
  flow->OnRemoteAsked = [&] { asked = true; };
  flow->RemoteAsked();
  EXPECT_TRUE(asked);
  flow->RemoteAnswered(false);
  // Refusing sends RemoteCanceled to the teacher, ID 9.
  EXPECT_EQ(Log.back(), "canceled 9");
  flow->OnRemoteFailed = [&](int32_t ATeacher) { failed.push_back(ATeacher); };
  // OnRemoteAccepted is still unset here, so acceptance falls back to reporting failure with the
  // teacher's ID.
  flow->RemoteAnswered(true);
  EXPECT_EQ(failed, std::vector<int32_t>{9}) << "without a remote-control link the teacher hears it failed";
  flow->OnRemoteAccepted = [&] { accepted = true; };
  flow->RemoteAnswered(true);
  EXPECT_TRUE(accepted);
}

}  // namespace
}  // namespace velotap
